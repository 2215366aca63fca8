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

// Keys that share a home slot but not a bucket of the count beside the slots (bits 40 and up),
// and keys that share both: whatever the mix, a key is found exactly while a slot holds it.
TEST(RepTableTest, KeysOfOtherBucketsAreFoundAsLongAsTheyAreStored) {
    const std::int64_t bucket = std::int64_t{1} << 40;
    struct Case {
        const char* name;
        std::int64_t first;
        std::int64_t second;
    };
    const Case cases[] = {
        {"same slot, other buckets", 3 * bucket + 40, 5 * bucket + 40},
        {"same slot, same bucket", 3 * bucket + 40, 3 * bucket + 40 + SIZE},
        {"other slots, same bucket", 3 * bucket + 40, 3 * bucket + 41},
        {"other slots, other buckets", 3 * bucket + 40, 1023 * bucket + 900},
    };
    for (const Case& c : cases) {
        RepTable rep(SIZE);
        rep.recordRep(c.first);
        EXPECT_TRUE(rep.repExists(c.first)) << c.name;
        EXPECT_FALSE(rep.repExists(c.second)) << c.name;
        rep.recordRep(c.second);
        EXPECT_TRUE(rep.repExists(c.first)) << c.name;
        EXPECT_TRUE(rep.repExists(c.second)) << c.name;
        // Stored twice at home and taken out once: gone, as the table always answered.
        rep.recordRep(c.second);
        rep.removeRep(c.second);
        EXPECT_FALSE(rep.repExists(c.second)) << c.name;
        EXPECT_TRUE(rep.repExists(c.first)) << c.name;
        // A copy of the table answers alike.
        RepTable copy(1);
        copy = rep;
        EXPECT_TRUE(copy.repExists(c.first)) << c.name;
        EXPECT_FALSE(copy.repExists(c.second)) << c.name;
        rep.removeRep(c.first);
        EXPECT_FALSE(rep.repExists(c.first)) << c.name;
        // Removing what is not there, and the empty key, takes nothing away from a later record.
        rep.removeRep(c.second);
        rep.removeRep(0);
        rep.recordRep(0);
        rep.recordRep(c.second);
        EXPECT_TRUE(rep.repExists(c.second)) << c.name;
        EXPECT_FALSE(rep.repExists(0)) << c.name;
        rep.clear();
        EXPECT_FALSE(rep.repExists(c.second)) << c.name;
        rep.recordRep(c.first);
        EXPECT_TRUE(rep.repExists(c.first)) << c.name;
    }
}

// Random paths on a small table: chains, wrap-around and removals in reverse order, against a
// plain scan of the slots for the key.
TEST(RepTableTest, AnswersAsAScanOfTheSlots) {
    RepTable rep(64);
    std::uint64_t state = 12345;
    const auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return state >> 1;
    };
    std::int64_t path[48];
    int depth = 0;
    for (int step = 0; step < 20000; ++step) {
        if (depth < 48 && (depth == 0 || next() % 3 != 0)) {
            // Few buckets and slots, so that keys share both often.
            const std::uint64_t r = next();
            const std::int64_t key = static_cast<std::int64_t>(((r % 5) << 40) | ((r >> 8) % 200 + 1));
            // A key already on the path is a repetition, which the search never records again.
            bool onPath = false;
            for (int i = 0; i < depth; ++i) onPath = onPath || path[i] == key;
            if (onPath) continue;
            rep.recordRep(key);
            path[depth++] = key;
        } else {
            rep.removeRep(path[--depth]);
        }
        const std::uint64_t r = next();
        const std::int64_t probe = static_cast<std::int64_t>(((r % 5) << 40) | ((r >> 8) % 200 + 1));
        bool scanned = false;
        for (int s = 0; s < 64; ++s) scanned = scanned || rep.hashtable[s] == probe;
        // The table may miss a key only where a removal cut a chain, which reverse order never does.
        ASSERT_EQ(rep.repExists(probe), scanned) << step;
    }
}

}  // namespace
