/*
 * Reads and writes the two-int entries. recordEval and probeEval reach the same slot and apply the
 * same offset in opposite directions, so a stored evaluation comes back unchanged.
 */
#include "transtable/EvalTable.h"

#include <algorithm>

namespace {

inline int upperHalf(std::int64_t key) { return static_cast<int>(static_cast<std::uint64_t>(key) >> 32); }

}  // namespace

// An entry is 8 bytes, so 2^17 fill a megabyte: 16 gives 2097152 entries.
EvalTable::EvalTable(int megabytes)
    : HASHSIZE(megabytes << 17),
      hashtable(static_cast<std::size_t>(HASHSIZE) * 2, 0),
      slots(static_cast<std::uint64_t>(HASHSIZE)) {}

int EvalTable::probeEval(std::int64_t key) const {
    const std::size_t base = slotOf(key);
    if (hashtable[base + 1] == upperHalf(key)) return hashtable[base] - 131071;
    return EVAL_MISS;
}

void EvalTable::recordEval(std::int64_t key, int eval) {
    const std::size_t base = slotOf(key);
    hashtable[base] = eval + 131071;
    hashtable[base + 1] = upperHalf(key);
}

void EvalTable::clear() { std::fill(hashtable.begin(), hashtable.end(), 0); }
