#include "transtable/PawnTable.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(PawnTableTest, SizeIsMegabytesTimes262144DividedByThree) {
    struct Case {
        int mb;
        int entries;
    };
    // One megabyte gives 262144 / 3 = 87381 entries, rounded down, and each entry takes three
    // elements of hashtable.
    const Case cases[] = {{1, 87381}, {8, 699050}, {16, 1398101}, {32, 2796202}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mb);
        PawnTable table(c.mb);
        EXPECT_EQ(table.HASHSIZE, c.entries);
        EXPECT_EQ(table.hashtable.size(), static_cast<std::size_t>(c.entries) * 3);
    }
}

TEST(PawnTableTest, NegativeScoresPackAndPassersComeBack) {
    PawnTable table(1);
    const std::int64_t key = (std::int64_t{0x1357} << 32) | 4242;
    const int passers = (1 << 2) | (1 << 20);  // white passer on c, black passer on e
    table.recordPawnEval(key, -35, -20, passers);
    const PawnTable::Entry found = table.probePawnEval(key);
    EXPECT_TRUE(found.hit());
    EXPECT_EQ(found.packed, (16363 << 16) + 16348);
    EXPECT_EQ(found.packed, 1072381916);
    EXPECT_EQ(found.passers, passers);
    EXPECT_EQ(found.white(), -35);
    EXPECT_EQ(found.black(), -20);
}

TEST(PawnTableTest, ScoresUnpackOverTheirRange) {
    PawnTable table(1);
    const std::int64_t key = (std::int64_t{77} << 32) | 5;
    const int values[] = {-16383, -1000, -35, -1, 0, 1, 500, 16384};
    for (int white : values) {
        for (int black : values) {
            table.recordPawnEval(key, white, black, 3);
            const PawnTable::Entry found = table.probePawnEval(key);
            ASSERT_EQ(found.white(), white) << white << " " << black;
            ASSERT_EQ(found.black(), black) << white << " " << black;
            ASSERT_EQ(found.passers, 3);
        }
    }
}

TEST(PawnTableTest, MissFindsNoPassers) {
    PawnTable table(1);
    const std::int64_t a = (std::int64_t{3} << 32) | 100;
    const std::int64_t b = (std::int64_t{4} << 32) | 100;  // other upper half
    table.recordPawnEval(a, -10, -10, 0x10001);
    const PawnTable::Entry found = table.probePawnEval(b);
    EXPECT_FALSE(found.hit());
    EXPECT_EQ(found.packed, PawnTable::EVAL_MISS);
    EXPECT_EQ(found.passers, 0);
    // The entry of the other key is still there.
    EXPECT_EQ(table.probePawnEval(a).passers, 0x10001);
}

TEST(PawnTableTest, UnwrittenSlotMatchesAKeyWithZeroUpperHalf) {
    PawnTable table(1);
    const PawnTable::Entry found = table.probePawnEval(777);
    EXPECT_TRUE(found.hit());
    EXPECT_EQ(found.packed, 0);
    EXPECT_EQ(found.passers, 0);
}

TEST(PawnTableTest, ClearForgetsEverything) {
    PawnTable table(1);
    for (std::int64_t i = 1; i < 2000; ++i) table.recordPawnEval((i << 32) | i, -1, -2, 1);
    table.clear();
    EXPECT_EQ(table.HASHSIZE, 87381);
    for (std::int64_t i = 1; i < 2000; ++i) ASSERT_FALSE(table.probePawnEval((i << 32) | i).hit());
}

}  // namespace
