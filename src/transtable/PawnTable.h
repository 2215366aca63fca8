#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "transtable/SlotBits.h"
#include "transtable/SlotIndex.h"
#include "transtable/TableMemory.h"

// Direct-mapped cache of the two pawn-structure scores and the passer file set, keyed by the pawn
// key and always replaced. Entry: three ints, ((black + 16383) << 16) + (white + 16383), the
// passers bit set, and the upper 32 bits of the key.
class PawnTable {
public:
    static constexpr int EVAL_MISS = 32001;

    int HASHSIZE = 0;
    std::vector<int, TableAllocator<int>> hashtable;

    // What a probe found: the packed word of a hit (EVAL_MISS for a miss) and the passer set
    // stored with it (0 for a miss).
    struct Entry {
        int packed = EVAL_MISS;
        int passers = 0;
        bool hit() const { return packed != EVAL_MISS; }
        int white() const { return (packed & 0xFFFF) - 16383; }
        // The arithmetic shift keeps the sign of the upper half.
        int black() const { return (packed >> 16) - 16383; }
    };

    explicit PawnTable(int megabytes);

    Entry probePawnEval(std::int64_t key) const;
    void recordPawnEval(std::int64_t key, int white, int black, int passers);
    void clear();
    // Asks the memory system for the key's slot ahead of its probe, when the slot has been
    // written since the table was made or cleared; changes nothing.
    void prefetch(std::int64_t key) const {
        const std::size_t slot = slots.of(static_cast<std::uint64_t>(key));
        if (written.test(slot)) __builtin_prefetch(hashtable.data() + slot * 3);
    }

private:
    SlotIndex slots;

    // Copies of the slots probed or written last, by the low bits of the slot number: the pawn
    // structures of a search are few, and their probes find them here, in the nearest caches,
    // instead of out in the large array. Every write goes to the slot and to its copy, and the
    // clear empties both, so a copy always holds what its slot holds and a probe answers as the
    // slot would.
    struct Recent {
        int slot = -1;
        std::array<int, 3> words{};
    };
    static constexpr int RECENT_SLOTS = 2048;
    mutable std::array<Recent, RECENT_SLOTS> recent{};
    // One bit a slot: written since the table was made or cleared. A slot never written counts
    // as zeros whatever the array holds there, so a probe of it reads nothing, and the clear
    // leaves the array as it is.
    SlotBits written;

    // Index of word 0 of the key's slot: 3 * (key mod HASHSIZE).
    std::size_t slotOf(std::int64_t key) const {
        return static_cast<std::size_t>(slots.of(static_cast<std::uint64_t>(key))) * 3;
    }
};
