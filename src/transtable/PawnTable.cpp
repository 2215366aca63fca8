#include "transtable/PawnTable.h"

#include <algorithm>

namespace {

inline int upperHalf(std::int64_t key) { return static_cast<int>(static_cast<std::uint64_t>(key) >> 32); }

}  // namespace

PawnTable::PawnTable(int megabytes)
    : HASHSIZE((megabytes * 262144) / 3),
      hashtable(static_cast<std::size_t>(HASHSIZE) * 3, 0),
      slots(static_cast<std::uint64_t>(HASHSIZE)),
      written(static_cast<std::size_t>(HASHSIZE)) {}

PawnTable::Entry PawnTable::probePawnEval(std::int64_t key) const {
    const int slot = static_cast<int>(slots.of(static_cast<std::uint64_t>(key)));
    Recent& copy = recent[static_cast<std::size_t>(slot & (RECENT_SLOTS - 1))];
    if (copy.slot != slot) {
        copy.slot = slot;
        if (written.test(static_cast<std::size_t>(slot))) {
            const std::size_t base = slotOf(key);
            copy.words = {hashtable[base], hashtable[base + 1], hashtable[base + 2]};
        } else {
            copy.words = {0, 0, 0};
        }
    }
    if (copy.words[2] != upperHalf(key)) return Entry{};
    return Entry{copy.words[0], copy.words[1]};
}

void PawnTable::recordPawnEval(std::int64_t key, int white, int black, int passers) {
    const int slot = static_cast<int>(slots.of(static_cast<std::uint64_t>(key)));
    const std::size_t base = static_cast<std::size_t>(slot) * 3;
    // Both scores are offset into their 16-bit halves; packed unsigned so nothing overflows.
    const std::uint32_t packed = ((static_cast<std::uint32_t>(black) + 16383u) << 16) +
                                 (static_cast<std::uint32_t>(white) + 16383u);
    const std::array<int, 3> words = {static_cast<int>(packed), passers, upperHalf(key)};
    hashtable[base] = words[0];
    hashtable[base + 1] = words[1];
    hashtable[base + 2] = words[2];
    recent[static_cast<std::size_t>(slot & (RECENT_SLOTS - 1))] = Recent{slot, words};
    written.set(static_cast<std::size_t>(slot));
}

// Only the bits and the copies: what the array still holds is never read again before it is
// written over.
void PawnTable::clear() {
    written.clear();
    recent.fill(Recent{});
}
