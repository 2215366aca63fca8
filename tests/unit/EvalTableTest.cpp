#include "transtable/EvalTable.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(EvalTableTest, SizeIsMegabytesTimes131072) {
    const int sizes[] = {1, 8, 32};
    for (int mb : sizes) {
        SCOPED_TRACE(mb);
        EvalTable table(mb);
        EXPECT_EQ(table.HASHSIZE, mb * 131072);
        EXPECT_EQ(table.hashtable.size(), static_cast<std::size_t>(mb) * 131072 * 2);
    }
    EXPECT_EQ(EvalTable(32).HASHSIZE, 4194304);
}

TEST(EvalTableTest, EveryScoreReadsBack) {
    EvalTable table(1);
    const std::int64_t key = (std::int64_t{0x7654321} << 32) | 999;
    for (int e = -32000; e <= 32000; ++e) {
        table.recordEval(key, e);
        ASSERT_EQ(table.probeEval(key), e);
    }
}

TEST(EvalTableTest, SlotMatesEvictEachOther) {
    EvalTable table(1);
    const std::int64_t a = (std::int64_t{5} << 32) | 1234;
    const std::int64_t b = a + (std::int64_t{131072} << 20);  // same slot, other upper half
    ASSERT_EQ(a % table.HASHSIZE, b % table.HASHSIZE);
    ASSERT_NE(a >> 32, b >> 32);
    table.recordEval(a, 77);
    EXPECT_EQ(table.probeEval(b), EvalTable::EVAL_MISS);
    table.recordEval(b, -55);
    EXPECT_EQ(table.probeEval(b), -55);
    EXPECT_EQ(table.probeEval(a), EvalTable::EVAL_MISS);
}

TEST(EvalTableTest, SameUpperHalfAndSlotAreNotToldApart) {
    EvalTable table(1);
    const std::int64_t a = (std::int64_t{9} << 32) | 10;
    const std::int64_t b = a + 131072;  // same upper half, same slot
    ASSERT_EQ(a >> 32, b >> 32);
    table.recordEval(a, 321);
    EXPECT_EQ(table.probeEval(b), 321);
}

TEST(EvalTableTest, UnwrittenSlotMatchesAKeyWithZeroUpperHalf) {
    EvalTable table(1);
    EXPECT_EQ(table.probeEval(12345), -131071);
    EXPECT_EQ(table.probeEval(std::int64_t{1} << 40), EvalTable::EVAL_MISS);
}

TEST(EvalTableTest, ClearForgetsEverything) {
    EvalTable table(1);
    for (std::int64_t i = 1; i < 2000; ++i) table.recordEval((i << 32) | i, static_cast<int>(i));
    table.clear();
    EXPECT_EQ(table.HASHSIZE, 131072);
    for (std::int64_t i = 1; i < 2000; ++i) ASSERT_EQ(table.probeEval((i << 32) | i), EvalTable::EVAL_MISS);
}

// Slots 0-63 share one word of the table's written bits, slot 64 starts the next: neighbours
// written or not, copied or cleared, every probe answers as its slot holds it.
TEST(EvalTableTest, NeighbouringSlotsAnswerAsTheyHold) {
    const auto key = [](std::int64_t slot, std::int64_t upper) { return (upper << 32) | slot; };
    EvalTable table(1);
    table.recordEval(key(5, 1), 50);
    EXPECT_EQ(table.probeEval(key(5, 1)), 50);
    EXPECT_EQ(table.probeEval(key(6, 1)), EvalTable::EVAL_MISS);
    EXPECT_EQ(table.probeEval(key(4, 0)), -131071);  // unwritten, zero upper half
    table.recordEval(key(63, 2), -63);
    table.recordEval(key(64, 3), 64);
    table.recordEval(key(6, 0), 0);
    const struct {
        std::int64_t slot, upper;
        int expected;
    } cases[] = {
        {5, 1, 50}, {6, 0, 0}, {6, 1, EvalTable::EVAL_MISS}, {63, 2, -63}, {64, 3, 64},
        {65, 0, -131071}, {62, 2, EvalTable::EVAL_MISS}, {5, 2, EvalTable::EVAL_MISS},
    };
    EvalTable copy(1);
    copy = table;
    for (const auto& c : cases) {
        EXPECT_EQ(table.probeEval(key(c.slot, c.upper)), c.expected) << c.slot << " " << c.upper;
        EXPECT_EQ(copy.probeEval(key(c.slot, c.upper)), c.expected) << c.slot << " " << c.upper;
    }
    table.clear();
    EXPECT_EQ(table.probeEval(key(5, 1)), EvalTable::EVAL_MISS);
    EXPECT_EQ(table.probeEval(key(6, 0)), -131071);
    table.recordEval(key(5, 1), 7);
    EXPECT_EQ(table.probeEval(key(5, 1)), 7);
    EXPECT_EQ(copy.probeEval(key(5, 1)), 50);
}

}  // namespace
