#include "transtable/PawnTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(PawnTableTest, SizeIsMegabytesTimes262144DividedByThree) {
    struct Case {
        int mb;
        int entries;
    };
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

// The table keeps copies of recently used slots beside the large array. Whatever the order of
// records and probes of keys that share a slot, or share a copy's place without sharing a slot,
// every probe answers as the slot holds it. In the 1 MB table (87381 slots) `a` and `sameSlot`
// fall into slot 17384, `samePlace` into slot 19432, 2048 further on.
TEST(PawnTableTest, ProbesAnswerAsTheSlotHoldsWhateverTheOrder) {
    const std::int64_t a = (std::int64_t{1} << 32) + 1000;
    const std::int64_t samePlace = a + 2048;
    const std::int64_t sameSlot = a + std::int64_t{87381} * 49153;
    ASSERT_NE(static_cast<std::uint64_t>(a) >> 32, static_cast<std::uint64_t>(sameSlot) >> 32);
    struct Step {
        char action;  // 'r' record, 'p' probe, 'c' clear, 'k' probe a copy of the table
        std::int64_t key;
        int white;  // recorded, or expected (with the passers 'white + 1'); 99 for a miss
    };
    const std::vector<std::vector<Step>> scripts = {
        // Probe, then a record of another key into the same slot: the probe after it misses.
        {{'r', a, 5}, {'p', a, 5}, {'r', sameSlot, 7}, {'p', a, 99}, {'p', sameSlot, 7}},
        // Another slot at the same place of the copies, in between: the first slot is still read.
        {{'r', a, 5}, {'p', a, 5}, {'r', samePlace, 9}, {'p', a, 5}, {'p', samePlace, 9}, {'p', a, 5}},
        // A miss probed first, the record after it: found.
        {{'p', a, 99}, {'r', a, 3}, {'p', a, 3}, {'p', samePlace, 99}, {'r', samePlace, 4}, {'p', samePlace, 4}},
        // Records over records, then the clear.
        {{'r', a, 1}, {'r', a, 2}, {'p', a, 2}, {'c', 0, 0}, {'p', a, 99}, {'r', sameSlot, 6}, {'p', a, 99}},
        // A copy of the table answers alike.
        {{'r', a, 8}, {'p', a, 8}, {'r', samePlace, 2}, {'k', a, 8}, {'k', samePlace, 2}, {'k', sameSlot, 99}},
    };
    int number = 0;
    for (const std::vector<Step>& script : scripts) {
        SCOPED_TRACE(++number);
        PawnTable table(1);
        for (const Step& step : script) {
            if (step.action == 'r') {
                table.recordPawnEval(step.key, step.white, -step.white, step.white + 1);
            } else if (step.action == 'c') {
                table.clear();
            } else {
                PawnTable copy(1);
                if (step.action == 'k') copy = table;
                const PawnTable::Entry found = (step.action == 'k' ? copy : table).probePawnEval(step.key);
                if (step.white == 99) {
                    EXPECT_FALSE(found.hit()) << step.key;
                } else {
                    ASSERT_TRUE(found.hit()) << step.key;
                    EXPECT_EQ(found.white(), step.white);
                    EXPECT_EQ(found.black(), -step.white);
                    EXPECT_EQ(found.passers, step.white + 1);
                }
            }
        }
    }
}

// After a clear every slot reads as never written, whatever was recorded in it before: a key
// with a zero upper half finds the zeros of an unwritten slot, not the old entry.
TEST(PawnTableTest, ClearedSlotReadsAsUnwritten) {
    for (const bool probedBefore : {false, true}) {
        SCOPED_TRACE(probedBefore);
        PawnTable table(1);
        const std::int64_t zeroUpper = 4242;
        table.recordPawnEval(zeroUpper, 12, -7, 0x5);
        if (probedBefore) {
            EXPECT_EQ(table.probePawnEval(zeroUpper).passers, 0x5);
        }
        table.clear();
        const PawnTable::Entry found = table.probePawnEval(zeroUpper);
        EXPECT_TRUE(found.hit());
        EXPECT_EQ(found.packed, 0);
        EXPECT_EQ(found.passers, 0);
        table.recordPawnEval(zeroUpper, 3, 4, 0x9);
        EXPECT_EQ(table.probePawnEval(zeroUpper).white(), 3);
        EXPECT_EQ(table.probePawnEval(zeroUpper).passers, 0x9);
    }
}

}  // namespace
