#include "transtable/EvalTable.h"

#include <algorithm>

namespace {

inline int upperHalf(std::int64_t key) { return static_cast<int>(static_cast<std::uint64_t>(key) >> 32); }

}  // namespace

EvalTable::EvalTable(int megabytes)
    : HASHSIZE(megabytes << 17),
      hashtable(static_cast<std::size_t>(HASHSIZE) * 2, 0),
      slots(static_cast<std::uint64_t>(HASHSIZE)),
      written(static_cast<std::size_t>(HASHSIZE)) {}

int EvalTable::probeEval(std::int64_t key) const {
    const std::size_t slot = slots.of(static_cast<std::uint64_t>(key));
    // An unwritten slot holds 0 and 0: it answers as such a slot read from the array would.
    if (!written.test(slot)) return upperHalf(key) == 0 ? -131071 : EVAL_MISS;
    const std::size_t base = slot * 2;
    if (hashtable[base + 1] == upperHalf(key)) return hashtable[base] - 131071;
    return EVAL_MISS;
}

void EvalTable::recordEval(std::int64_t key, int eval) {
    const std::size_t slot = slots.of(static_cast<std::uint64_t>(key));
    const std::size_t base = slot * 2;
    hashtable[base] = eval + 131071;
    hashtable[base + 1] = upperHalf(key);
    written.set(slot);
}

// Only the bits: what the array still holds is never read again before it is written over.
void EvalTable::clear() { written.clear(); }
