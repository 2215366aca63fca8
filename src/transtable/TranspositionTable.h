#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "transtable/SlotBits.h"
#include "transtable/SlotIndex.h"
#include "transtable/TableMemory.h"

class Board;

// Direct-mapped: one 16-byte entry per slot, always replaced: the newest store wins, whatever its
// depth. The entry is two 64-bit words. The data word holds the packed word in its low half and
// the move in its high half; the packed word keeps score + 0x1FFFF in bits 0-17, a marker bit 18
// (so a written word is never 0), the bound kind in bits 20-21 and the depth in plies from bit 22.
// The check word is the key XOR the data word. Slot = key mod HASHSIZE.
//
// Mate scores are stored relative to the node and read back relative to the root: the search
// counts a mate from the root (a side mated at ply p scores p - 31999), the table from the
// position stored, so that an entry means the same mate at any ply and in any later search.
//
// All search threads share one table without a lock: every word is read and written whole (as
// relaxed atomics), and an entry counts as the key's only when its check word XOR its data word
// gives the key, so an entry torn by two threads writing at once fails the test and is a miss.
class TranspositionTable {
public:
    static constexpr int HASH_EXACT = 0;
    static constexpr int HASH_UPPER = 1;
    static constexpr int HASH_LOWER = 2;
    static constexpr int PV_LENGTH = 128;  // size of the line collectPV returns
    static constexpr int PV_WALK_LIMIT = 20;  // the most moves collectPV follows
    // From here on a score is a mate score (the search's threshold).
    static constexpr int MATE_BOUND = 31000;

    // The two halves of a data word.
    struct Entry {
        int word = 0;
        int move = 0;
    };

    // Entries: 65536 a megabyte, more than an int holds for the largest tables.
    std::int64_t HASHSIZE = 0;
    std::vector<std::uint64_t, TableAllocator<std::uint64_t>> hashtable;

    // Throws std::bad_alloc when the system cannot give the memory.
    explicit TranspositionTable(int megabytes);

    void record(std::int64_t key, int depth, int kind, int score, int move);
    bool entryExists(std::int64_t key) const;
    int getDepth(std::int64_t key) const;
    int getFlag(std::int64_t key) const;
    int getEval(std::int64_t key) const;
    int getMove(std::int64_t key) const;
    // Not while a search runs.
    void clear();
    // Permille of the first thousand entries (all of them in a smaller table) written since the
    // table was made or cleared.
    int hashfull() const;
    // Follows the stored moves from the board's position, at most 20 of them; the board is
    // unchanged afterwards. The rest of the line is 0.
    std::array<int, PV_LENGTH> collectPV(Board& board) const;

    // The key's entry, when the slot holds it: one slot computation for what the getters would
    // read one by one.
    bool find(std::int64_t key, Entry& entry) const {
        const std::size_t slot = slots.of(static_cast<std::uint64_t>(key));
        if (!written.testShared(slot)) {
            // An unwritten slot reads as two words of 0: only key 0 matches it, with an empty entry.
            if (key != 0) return false;
            entry = Entry{};
            return true;
        }
        const std::size_t base = slot * 2;
        const std::uint64_t data = load(base);
        if ((load(base + 1) ^ data) != static_cast<std::uint64_t>(key)) return false;
        entry.word = static_cast<int>(static_cast<std::uint32_t>(data));
        entry.move = static_cast<int>(static_cast<std::uint32_t>(data >> 32));
        return true;
    }
    // A search score at `ply` as the table keeps it, and back: a mate score counts its distance
    // from the node instead of from the root. Other scores pass unchanged.
    static int scoreToTable(int score, int ply) {
        if (score >= MATE_BOUND) return score + ply;
        if (score <= -MATE_BOUND) return score - ply;
        return score;
    }
    static int scoreFromTable(int score, int ply) {
        if (score >= MATE_BOUND) return score - ply;
        if (score <= -MATE_BOUND) return score + ply;
        return score;
    }
    // Decoding of the packed word of an entry.
    static int depthOf(int word) { return word >> 22; }
    static int flagOf(int word) { return (word >> 20) & 3; }
    static int evalOf(int word) { return (word & 0x3FFFF) - 0x1FFFF; }
    // Asks the memory system for the key's slot ahead of its probe, when the slot has been
    // written since the table was made or cleared; changes nothing.
    void prefetch(std::int64_t key) const {
        const std::size_t slot = slots.of(static_cast<std::uint64_t>(key));
        if (written.testShared(slot)) __builtin_prefetch(hashtable.data() + slot * 2);
    }

private:
    SlotIndex slots;
    // One bit a slot: written since the table was made or cleared. A slot not written since
    // counts as zeros whatever its words still hold, so a probe of it is answered from the bit,
    // in a hundred-and-twenty-eighth of the table's memory, without reading the slot, and a clear
    // resets only the bits. Shared as the slots are: read and written whole, as relaxed atomics; a
    // probe that races a record may see either, as with the slots.
    SlotBits written;

    std::uint64_t load(std::size_t i) const {
        return std::atomic_ref<const std::uint64_t>(hashtable[i]).load(std::memory_order_relaxed);
    }
    void store(std::size_t i, std::uint64_t value) {
        std::atomic_ref<std::uint64_t>(hashtable[i]).store(value, std::memory_order_relaxed);
    }
};
