#pragma once

#include <cstdint>
#include <vector>

#include "transtable/SlotBits.h"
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
    // Asks the memory system for the key's slot ahead of its probe, when the slot has been
    // written since the table was made or cleared; changes nothing.
    void prefetch(std::int64_t key) const {
        const std::size_t slot = slots.of(static_cast<std::uint64_t>(key));
        if (written.test(slot)) __builtin_prefetch(hashtable.data() + slot * 2);
    }

private:
    SlotIndex slots;
    // One bit a slot: written since the table was made or cleared. A slot never written counts
    // as zeros whatever the array holds there, so its probe is answered from the bit, in a
    // sixty-fourth of the table's memory, without reading the slot itself, and the clear leaves
    // the array as it is.
    SlotBits written;
};
