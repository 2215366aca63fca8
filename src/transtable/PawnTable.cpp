#include "transtable/PawnTable.h"

#include <algorithm>

namespace {

inline int upperHalf(std::int64_t key) { return static_cast<int>(static_cast<std::uint64_t>(key) >> 32); }

}  // namespace

PawnTable::PawnTable(int megabytes)
    : HASHSIZE((megabytes * 262144) / 3),
      hashtable(static_cast<std::size_t>(HASHSIZE) * 3, 0),
      slots(static_cast<std::uint64_t>(HASHSIZE)) {}

PawnTable::Entry PawnTable::probePawnEval(std::int64_t key) const {
    const std::size_t base = slotOf(key);
    if (hashtable[base + 2] != upperHalf(key)) return Entry{};
    return Entry{hashtable[base], hashtable[base + 1]};
}

void PawnTable::recordPawnEval(std::int64_t key, int white, int black, int passers) {
    const std::size_t base = slotOf(key);
    // Both scores are offset into their 16-bit halves; packed unsigned so nothing overflows.
    const std::uint32_t packed = ((static_cast<std::uint32_t>(black) + 16383u) << 16) +
                                 (static_cast<std::uint32_t>(white) + 16383u);
    hashtable[base] = static_cast<int>(packed);
    hashtable[base + 1] = passers;
    hashtable[base + 2] = upperHalf(key);
}

void PawnTable::clear() { std::fill(hashtable.begin(), hashtable.end(), 0); }
