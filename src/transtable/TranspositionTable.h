#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "transtable/SlotIndex.h"
#include "transtable/TableMemory.h"

class Board;

// Direct-mapped: one 16-byte entry per slot (four ints), always replaced: the newest store wins,
// whatever its depth. Word 0 packs score + 0x1FFFF in bits 0-17, a marker bit 18 (so a written
// word is never 0), the bound kind in bits 20-21 and the depth in plies from bit 22; word 1 is the
// move; words 2 and 3 are the upper and lower halves of the key. Mate scores are stored as
// searched, with no adjustment for the ply. Slot = key mod HASHSIZE.
class TranspositionTable {
public:
    static constexpr int HASH_EXACT = 0;
    static constexpr int HASH_UPPER = 1;
    static constexpr int HASH_LOWER = 2;
    static constexpr int PV_LENGTH = 128;  // size of the line collectPV returns

    int HASHSIZE = 0;
    std::vector<int, TableAllocator<int>> hashtable;

    explicit TranspositionTable(int megabytes);

    void record(std::int64_t key, int depth, int kind, int score, int move);
    bool entryExists(std::int64_t key) const;
    int getDepth(std::int64_t key) const;
    int getFlag(std::int64_t key) const;
    int getEval(std::int64_t key) const;
    int getMove(std::int64_t key) const;
    void clear();
    // Permille of the first thousand entries (all of them in a smaller table) ever written.
    int hashfull() const;
    // Follows the stored moves from the board's position, at most 20 of them; the board is
    // unchanged afterwards. The rest of the line is 0.
    std::array<int, PV_LENGTH> collectPV(Board& board) const;

    // The four words of the key's slot when words 2 and 3 hold this key, else nullptr: one slot
    // computation for what the getters would read one by one.
    const int* find(std::int64_t key) const {
        const int* e = hashtable.data() + slotOf(key);
        return e[2] == upperHalf(key) && e[3] == lowerHalf(key) ? e : nullptr;
    }
    // Decoding of word 0 of an entry.
    static int depthOf(int word) { return word >> 22; }
    static int flagOf(int word) { return (word >> 20) & 3; }
    static int evalOf(int word) { return (word & 0x3FFFF) - 0x1FFFF; }
    // Asks the memory system for the key's slot ahead of its probe; changes nothing.
    void prefetch(std::int64_t key) const { __builtin_prefetch(hashtable.data() + slotOf(key)); }

private:
    SlotIndex slots;

    static int upperHalf(std::int64_t key) { return static_cast<int>(static_cast<std::uint64_t>(key) >> 32); }
    static int lowerHalf(std::int64_t key) { return static_cast<int>(static_cast<std::uint32_t>(key)); }
    // Index of word 0 of the key's slot: 4 * (key mod HASHSIZE).
    std::size_t slotOf(std::int64_t key) const {
        return static_cast<std::size_t>(slots.of(static_cast<std::uint64_t>(key))) * 4;
    }
    bool keyMatches(std::size_t base, std::int64_t key) const {
        return hashtable[base + 2] == upperHalf(key) && hashtable[base + 3] == lowerHalf(key);
    }
};
