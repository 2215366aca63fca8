#include "transtable/TranspositionTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "board/Board.h"
#include "board/Move.h"
#include "def/Definitions.h"

namespace {

constexpr int ONE_MB_SLOTS = 65536;

TEST(TranspositionTableTest, SizeIsMegabytesTimes65536) {
    const int sizes[] = {1, 8, 16, 32};
    for (int mb : sizes) {
        SCOPED_TRACE(mb);
        TranspositionTable tt(mb);
        EXPECT_EQ(tt.HASHSIZE, mb * 65536);
        // Two 64-bit words an entry: 16 bytes.
        EXPECT_EQ(tt.hashtable.size(), static_cast<std::size_t>(mb) * 65536 * 2);
    }
}

TEST(TranspositionTableTest, StoredEntryReadsBack) {
    TranspositionTable tt(1);
    const std::int64_t key = 0x123456789ABCDEFll;
    const int move = Move::createMove(6, 20, 52, 0, 0, 0);
    tt.record(key, 5, TranspositionTable::HASH_UPPER, -31990, move);
    EXPECT_TRUE(tt.entryExists(key));
    EXPECT_EQ(tt.getDepth(key), 5);
    EXPECT_EQ(tt.getFlag(key), TranspositionTable::HASH_UPPER);
    EXPECT_EQ(tt.getEval(key), -31990);
    EXPECT_EQ(tt.getMove(key), move);
}

TEST(TranspositionTableTest, PackingRoundTripsEveryScoreKindAndDepth) {
    TranspositionTable tt(1);
    const std::int64_t key = (std::int64_t{0x5A5A5A5A} << 32) | 777;
    std::vector<int> scores;
    for (int s = -32000; s <= 32000; s += 7) scores.push_back(s);
    scores.insert(scores.end(), {-32000, 32000, 0, -1, 1, -131071, 131072, -31999, 31999});
    for (int kind = 0; kind <= 2; ++kind) {
        for (int depth = 0; depth <= 64; ++depth) {
            for (int score : scores) {
                tt.record(key, depth, kind, score, depth + 1);
                const bool ok = tt.entryExists(key) && tt.getDepth(key) == depth && tt.getFlag(key) == kind &&
                                tt.getEval(key) == score && tt.getMove(key) == depth + 1;
                if (!ok) {
                    ADD_FAILURE() << "kind " << kind << " depth " << depth << " score " << score;
                    return;
                }
            }
        }
    }
}

TEST(TranspositionTableTest, LowestScoreAtDepthZeroStillMarksTheEntry) {
    TranspositionTable tt(1);
    const std::int64_t key = 99;
    tt.record(key, 0, TranspositionTable::HASH_EXACT, -131071, 0);
    EXPECT_NE(tt.hashtable[99 * 2], 0u);
    EXPECT_TRUE(tt.entryExists(key));
    EXPECT_EQ(tt.getEval(key), -131071);
}

TEST(TranspositionTableTest, DeepDepthReadsBackWithArithmeticShift) {
    // Depth 512 sets bit 31: the shift brings back the sign, as the word is stored.
    TranspositionTable tt(1);
    tt.record(5, 511, TranspositionTable::HASH_LOWER, 100, 1);
    EXPECT_EQ(tt.getDepth(5), 511);
    tt.record(5, 512, TranspositionTable::HASH_LOWER, 100, 1);
    EXPECT_EQ(tt.getDepth(5), -512);
    EXPECT_EQ(tt.getEval(5), 100);
}

TEST(TranspositionTableTest, KeysSharingASlotEvictEachOther) {
    TranspositionTable tt(1);
    const std::int64_t first = 12345;
    const std::int64_t second = first + ONE_MB_SLOTS * std::int64_t{1000003};
    ASSERT_EQ(first % tt.HASHSIZE, second % tt.HASHSIZE);
    tt.record(first, 9, TranspositionTable::HASH_EXACT, 50, 111);
    tt.record(second, 1, TranspositionTable::HASH_LOWER, -20, 222);  // shallower, still replaces
    EXPECT_FALSE(tt.entryExists(first));
    EXPECT_EQ(tt.getMove(first), 0);
    EXPECT_EQ(tt.getDepth(first), 0);
    EXPECT_EQ(tt.getEval(first), 0);
    EXPECT_TRUE(tt.entryExists(second));
    EXPECT_EQ(tt.getMove(second), 222);
    EXPECT_EQ(tt.getDepth(second), 1);
}

TEST(TranspositionTableTest, KeysDifferingOnlyInOneHalfAreToldApart) {
    TranspositionTable tt(1);
    // Same slot and same lower half, different upper half.
    const std::int64_t a = (std::int64_t{1} << 32) | 65536;
    const std::int64_t b = (std::int64_t{2} << 32) | 65536;
    ASSERT_EQ(a % tt.HASHSIZE, b % tt.HASHSIZE);
    tt.record(a, 3, 0, 7, 9);
    EXPECT_FALSE(tt.entryExists(b));
    EXPECT_EQ(tt.getMove(b), 0);
}

TEST(TranspositionTableTest, ClearEmptiesEverySlot) {
    TranspositionTable tt(1);
    std::vector<std::int64_t> keys;
    for (std::int64_t i = 1; i < 5000; i += 3) keys.push_back(i * 0x100000001ll + 17);
    for (std::int64_t k : keys) tt.record(k, 4, 2, 10, 77);
    tt.clear();
    EXPECT_EQ(tt.HASHSIZE, ONE_MB_SLOTS);
    for (std::int64_t k : keys) {
        EXPECT_FALSE(tt.entryExists(k));
        EXPECT_EQ(tt.getMove(k), 0);
        EXPECT_EQ(tt.getDepth(k), 0);
    }
    EXPECT_EQ(tt.hashfull(), 0);
    // The old words stay in memory: a key recorded again is found, its neighbours are not.
    tt.record(keys[1], 6, 1, -5, 99);
    EXPECT_EQ(tt.getMove(keys[1]), 99);
    EXPECT_EQ(tt.getDepth(keys[1]), 6);
    EXPECT_FALSE(tt.entryExists(keys[0]));
    EXPECT_FALSE(tt.entryExists(keys[2]));
    EXPECT_EQ(tt.hashfull(), 1);
}

TEST(TranspositionTableTest, EmptySlotMatchesOnlyAKeyOfZeroHalves) {
    // A never-written slot holds zero halves: the getters answer 0 and entryExists is false.
    TranspositionTable tt(1);
    EXPECT_FALSE(tt.entryExists(0));
    EXPECT_EQ(tt.getMove(0), 0);
    EXPECT_FALSE(tt.entryExists(42));
}

// Slots 0-63 share one word of the table's written bits, slot 64 starts the next: neighbours
// written or not, copied or cleared, every probe answers as its slot holds it.
TEST(TranspositionTableTest, NeighbouringSlotsAnswerAsTheyHold) {
    const auto key = [](std::int64_t slot, std::int64_t upper) { return upper * ONE_MB_SLOTS + slot; };
    TranspositionTable tt(1);
    tt.record(key(5, 1), 3, TranspositionTable::HASH_EXACT, 50, 1234);
    EXPECT_EQ(tt.getMove(key(5, 1)), 1234);
    EXPECT_FALSE(tt.entryExists(key(6, 1)));
    tt.record(key(63, 2), 4, TranspositionTable::HASH_LOWER, -63, 77);
    tt.record(key(64, 3), 5, TranspositionTable::HASH_UPPER, 64, 88);
    const struct {
        std::int64_t slot, upper;
        bool exists;
        int move, depth, eval;
    } cases[] = {
        {5, 1, true, 1234, 3, 50}, {6, 1, false, 0, 0, 0},  {63, 2, true, 77, 4, -63},
        {64, 3, true, 88, 5, 64},  {65, 3, false, 0, 0, 0}, {5, 2, false, 0, 0, 0},
    };
    TranspositionTable copy(1);
    copy = tt;
    for (const TranspositionTable* table : {&tt, &copy}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.slot);
            EXPECT_EQ(table->entryExists(key(c.slot, c.upper)), c.exists);
            EXPECT_EQ(table->getMove(key(c.slot, c.upper)), c.move);
            EXPECT_EQ(table->getDepth(key(c.slot, c.upper)), c.depth);
            EXPECT_EQ(table->getEval(key(c.slot, c.upper)), c.eval);
        }
    }
    tt.clear();
    EXPECT_FALSE(tt.entryExists(key(5, 1)));
    tt.record(key(5, 1), 2, TranspositionTable::HASH_EXACT, 9, 99);
    EXPECT_EQ(tt.getMove(key(5, 1)), 99);
    EXPECT_EQ(copy.getMove(key(5, 1)), 1234);
}

// g1f3 g8f6 f3g1 f6g8 (squares 6, 37, 118, 85), knights going out and back: after four moves the position (and its key) is the start again.
int knight(int piece, int from, int to) { return Move::createMove(piece, from, to, 0, 0, 0); }

TEST(TranspositionTableTest, CollectPVStopsAfterTwentyMovesOnACycle) {
    TranspositionTable tt(1);
    Board board;
    board.setupStart();
    const std::int64_t startKey = board.zobristKey;
    const int cycle[] = {knight(Definitions::W_KNIGHT, 6, 37), knight(Definitions::B_KNIGHT, 118, 85),
                         knight(Definitions::W_KNIGHT, 37, 6), knight(Definitions::B_KNIGHT, 85, 118)};
    // Store each move under the key of the position it is played from.
    for (int m : cycle) {
        tt.record(board.zobristKey, 1, 0, 0, m);
        board.makeMove(m);
    }
    ASSERT_EQ(board.zobristKey, startKey);
    for (int i = 3; i >= 0; --i) board.unmakeMove(cycle[i]);
    ASSERT_EQ(board.zobristKey, startKey);

    const std::string fenBefore = board.getFen();
    const auto line = tt.collectPV(board);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(line[i], cycle[i % 4]) << "ply " << i;
    for (int i = 20; i < TranspositionTable::PV_LENGTH; ++i) ASSERT_EQ(line[i], 0) << "ply " << i;
    EXPECT_EQ(board.zobristKey, startKey);
    EXPECT_EQ(board.historyIndex, 0);
    EXPECT_EQ(board.getFen(), fenBefore);
}

TEST(TranspositionTableTest, CollectPVOfAForeignSlotIsEmpty) {
    TranspositionTable tt(1);
    Board board;
    board.setupStart();
    // Another key in the same slot: getMove of the board's key must give nothing.
    const std::int64_t other = board.zobristKey + tt.HASHSIZE;
    tt.record(other, 3, 0, 0, knight(Definitions::W_KNIGHT, 6, 37));
    const auto line = tt.collectPV(board);
    for (int m : line) ASSERT_EQ(m, 0);
    EXPECT_EQ(board.historyIndex, 0);
}

TEST(TranspositionTableTest, CollectPVStopsAtAMoveThatDoesNotFit) {
    TranspositionTable tt(1);
    Board board;
    board.setupStart();
    const int out = knight(Definitions::W_KNIGHT, 6, 37);
    tt.record(board.zobristKey, 2, 0, 0, out);
    board.makeMove(out);
    // In the new position a white knight move from g1 is no move at all.
    tt.record(board.zobristKey, 1, 0, 0, knight(Definitions::W_KNIGHT, 6, 37));
    board.unmakeMove(out);
    const auto line = tt.collectPV(board);
    EXPECT_EQ(line[0], out);
    EXPECT_EQ(line[1], 0);
}

}  // namespace
