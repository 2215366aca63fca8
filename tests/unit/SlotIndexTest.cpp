#include "transtable/SlotIndex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace {

// The table sizes the settings can produce (transposition 1..1024 MB, evaluation and pawn tables,
// the repetition table) and a few awkward divisors, against the plain 64-bit remainder.
TEST(SlotIndexTest, EqualsTheRemainderForEveryTableSize) {
    const std::uint64_t sizes[] = {1,        2,       3,       7,        87381,    699050,  1048576, 65536,
                                   131072,   4194304, 2796202, 11184810, 67108864, 98304,   196608,  1u << 31,
                                   2147483647u, 1000000007u, 0xFFFFFFFFu};
    std::mt19937_64 random(20261222);
    for (const std::uint64_t size : sizes) {
        SCOPED_TRACE(size);
        const SlotIndex slots(size);
        // Keys near the ends of the range and near multiples of the size.
        const std::uint64_t edges[] = {0, 1, size - 1, size, size + 1, 0x7FFFFFFFFFFFFFFFull,
                                       0x7FFFFFFFFFFFFFFFull - size, 0xFFFFFFFFFFFFFFFFull,
                                       (0x7FFFFFFFFFFFFFFFull / size) * size, (0x7FFFFFFFFFFFFFFFull / size) * size - 1};
        for (const std::uint64_t key : edges) ASSERT_EQ(slots.of(key), key % size) << key;
        for (int i = 0; i < 20000; ++i) {
            const std::uint64_t key = random() >> (i % 40);
            ASSERT_EQ(slots.of(key), key % size) << key;
        }
    }
}

// The tables' slot is the remainder of the signed, non-negative key.
TEST(SlotIndexTest, NonNegativeSignedKeysGiveTheSignedRemainder) {
    const int size = 699050;
    const SlotIndex slots(static_cast<std::uint64_t>(size));
    std::mt19937_64 random(7);
    for (int i = 0; i < 20000; ++i) {
        const std::int64_t key = static_cast<std::int64_t>(random() >> 1);
        ASSERT_EQ(static_cast<std::int64_t>(slots.of(static_cast<std::uint64_t>(key))), key % size) << key;
    }
}

}  // namespace
