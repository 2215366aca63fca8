#pragma once

#include <cstdint>
#include <vector>

#include "transtable/SlotIndex.h"
#include "transtable/TableMemory.h"

// Direct-mapped cache of finished white-relative evaluations, always replaced. Entry: two ints,
// evaluation + 131071 and the upper 32 bits of the key. Slot = key mod HASHSIZE.
class EvalTable {
public:
    static constexpr int EVAL_MISS = 32001;

    int HASHSIZE = 0;
    std::vector<int, TableAllocator<int>> hashtable;

    explicit EvalTable(int megabytes);

    int probeEval(std::int64_t key) const;
    void recordEval(std::int64_t key, int eval);
    void clear();
    // Asks the memory system for the key's slot ahead of its probe; changes nothing.
    void prefetch(std::int64_t key) const { __builtin_prefetch(hashtable.data() + slotOf(key)); }

private:
    SlotIndex slots;

    // Index of word 0 of the key's slot: 2 * (key mod HASHSIZE).
    std::size_t slotOf(std::int64_t key) const {
        return static_cast<std::size_t>(slots.of(static_cast<std::uint64_t>(key))) * 2;
    }
};
