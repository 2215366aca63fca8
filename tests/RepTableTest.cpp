#include "transtable/RepTable.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr int SIZE = 1024;

TEST(RepTableTest, RecordFindRemove) {
    RepTable rep(SIZE);
    const std::int64_t k = 0x1234567890ll;
    EXPECT_FALSE(rep.repExists(k));
    rep.recordRep(k);
    EXPECT_TRUE(rep.repExists(k));
    rep.removeRep(k);
    EXPECT_FALSE(rep.repExists(k));
}

TEST(RepTableTest, SecondRecordInTheHomeSlotKeepsOneCopy) {
    RepTable rep(SIZE);
    const std::int64_t k = 5 * SIZE + 7;
    rep.recordRep(k);
    rep.recordRep(k);
    EXPECT_EQ(rep.hashtable[7], k);
    EXPECT_EQ(rep.hashtable[8], 0);
    rep.removeRep(k);
    EXPECT_FALSE(rep.repExists(k));
}

TEST(RepTableTest, CollidingKeysProbeOnAndLeaveInReverseOrder) {
    RepTable rep(SIZE);
    const std::int64_t first = 3 * SIZE + 40;
    const std::int64_t second = 9 * SIZE + 40;
    rep.recordRep(first);
    rep.recordRep(second);
    EXPECT_EQ(rep.hashtable[40], first);
    EXPECT_EQ(rep.hashtable[41], second);
    EXPECT_TRUE(rep.repExists(first));
    EXPECT_TRUE(rep.repExists(second));
    rep.removeRep(second);
    EXPECT_TRUE(rep.repExists(first));
    EXPECT_FALSE(rep.repExists(second));
    rep.removeRep(first);
    for (std::int64_t slot : rep.hashtable) ASSERT_EQ(slot, 0);
}

TEST(RepTableTest, RemovingOutOfOrderCutsTheChain) {
    // Not how the table is used: the emptied home slot ends the later key's probe.
    RepTable rep(SIZE);
    const std::int64_t first = 3 * SIZE + 40;
    const std::int64_t second = 9 * SIZE + 40;
    rep.recordRep(first);
    rep.recordRep(second);
    rep.removeRep(first);
    EXPECT_FALSE(rep.repExists(second));
    EXPECT_EQ(rep.hashtable[41], second);
    // Removal scans past the empty slot and still finds it.
    rep.removeRep(second);
    EXPECT_EQ(rep.hashtable[41], 0);
}

TEST(RepTableTest, ProbingWrapsFromTheLastSlotToTheFirst) {
    RepTable rep(SIZE);
    const std::int64_t a = 2 * SIZE + (SIZE - 1);
    const std::int64_t b = 7 * SIZE + (SIZE - 1);
    const std::int64_t c = 11 * SIZE + (SIZE - 1);
    rep.recordRep(a);
    rep.recordRep(b);
    rep.recordRep(c);
    EXPECT_EQ(rep.hashtable[SIZE - 1], a);
    EXPECT_EQ(rep.hashtable[0], b);
    EXPECT_EQ(rep.hashtable[1], c);
    EXPECT_TRUE(rep.repExists(b));
    EXPECT_TRUE(rep.repExists(c));
    rep.removeRep(c);
    rep.removeRep(b);
    EXPECT_EQ(rep.hashtable[0], 0);
    EXPECT_EQ(rep.hashtable[1], 0);
    EXPECT_TRUE(rep.repExists(a));
}

TEST(RepTableTest, KeyAfterAnOccupiedChainIsStoredAgainPastIt) {
    // Only the home slot is compared on insertion: a second record of a displaced key adds a copy.
    RepTable rep(SIZE);
    const std::int64_t first = 3 * SIZE + 40;
    const std::int64_t second = 9 * SIZE + 40;
    rep.recordRep(first);
    rep.recordRep(second);
    rep.recordRep(second);
    EXPECT_EQ(rep.hashtable[41], second);
    EXPECT_EQ(rep.hashtable[42], second);
    // Removal empties the nearest copy; the farther one is kept but lies beyond the gap.
    rep.removeRep(second);
    EXPECT_EQ(rep.hashtable[41], 0);
    EXPECT_EQ(rep.hashtable[42], second);
    EXPECT_FALSE(rep.repExists(second));
    rep.removeRep(second);
    EXPECT_EQ(rep.hashtable[42], 0);
    EXPECT_TRUE(rep.repExists(first));
}

TEST(RepTableTest, FullTableStoresNothingAndAnswersFalse) {
    RepTable rep(4);
    for (std::int64_t k = 1; k <= 4; ++k) rep.recordRep(k * 4);  // all home slot 0, chain fills the table
    rep.recordRep(100);
    for (std::int64_t k = 1; k <= 4; ++k) EXPECT_TRUE(rep.repExists(k * 4));
    EXPECT_FALSE(rep.repExists(100));
    rep.removeRep(100);  // absent: a whole scan, nothing changes
    for (std::int64_t k = 1; k <= 4; ++k) EXPECT_TRUE(rep.repExists(k * 4));
}

TEST(RepTableTest, ClearEmptiesTheTable) {
    RepTable rep(131072);
    for (std::int64_t k = 1; k < 3000; ++k) rep.recordRep(k * 0x9E3779B97F4Bll & 0x7FFFFFFFFFFFFFFFll);
    rep.clear();
    EXPECT_EQ(rep.HASHSIZE, 131072);
    for (std::int64_t k = 1; k < 3000; ++k) ASSERT_FALSE(rep.repExists(k * 0x9E3779B97F4Bll & 0x7FFFFFFFFFFFFFFFll));
}

}  // namespace
