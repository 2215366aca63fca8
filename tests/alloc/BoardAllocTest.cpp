// Making and unmaking moves, generating them, the attack tests and the validators allocate nothing.
#include <gtest/gtest.h>

#include <cstdint>

#include "board/Board.h"
#include "test/Perft.h"

// The counter of the binary's operator new (AllocTest.cpp).
extern std::int64_t allocationCount;

namespace {

const char* const POSITIONS[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
};

TEST(AllocTest, PerftAllocatesNothing) {
    for (const char* fen : POSITIONS) {
        SCOPED_TRACE(fen);
        Board board;
        board.inputFen(fen);
        // Anything allocated once on first use falls here, before the count is taken.
        Perft::miniMax(board, 2);  // warm-up
        const std::int64_t before = allocationCount;
        const std::int64_t nodes = Perft::miniMax(board, 4);
        EXPECT_EQ(allocationCount - before, 0);
        // Without this, a perft that visited nothing would pass the allocation check.
        EXPECT_GT(nodes, 0);
    }
}

// Chess960 castling, generated, validated, made and taken back, allocates nothing either.
TEST(AllocTest, Chess960PerftAllocatesNothing) {
    Board board;
    // The mode is set before the FEN is read because its castling field names rooks by file: D and
    // A are the white rooks on d1 and a1, g and b the black ones on g8 and b8.
    board.setChess960(true);
    board.inputFen("1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/RK1R4 w DAgb - 0 1");
    Perft::miniMax(board, 2);  // warm-up
    static Move moves[256];
    const std::int64_t before = allocationCount;
    const std::int64_t nodes = Perft::miniMax(board, 4);
    const int n = board.gen_noncaps(moves, 0);
    for (int i = 0; i < n; ++i) {
        // The verdicts are dropped; only the allocation count matters here.
        board.validateHashMove(moves[i].move);
        board.validateKiller(moves[i].move);
    }
    EXPECT_EQ(allocationCount - before, 0);
    EXPECT_GT(nodes, 0);
}

TEST(AllocTest, GeneratorsAndAttackTestsAllocateNothing) {
    Board board;
    board.inputFen(POSITIONS[0]);
    static Move moves[256];
    const std::int64_t before = allocationCount;
    int total = 0;
    for (int round = 0; round < 100; ++round) {
        // The generators share one buffer, so moves[0] and moves[1] below are whatever the last
        // writes left there.
        total += board.gen_caps(moves, 0);
        total += board.gen_noncaps(moves, 0);
        total += board.gen_caps_and_promotions(moves, 0);
        total += board.gen_checkEvasions(moves, 0);
        // 116 is 7 * 16 + 4, the black king's e8; 85 in the next call is 5 * 16 + 5, the black
        // knight's f6.
        total += board.getAttackers(board.tempArray.data(), 116, 1);
        total += board.isAttacked(85, 1) ? 1 : 0;
        total += board.isInCheck() ? 1 : 0;
        total += board.validateHashMove(moves[0].move) ? 1 : 0;
        total += board.validateKiller(moves[1].move) ? 1 : 0;
        board.makeMove(moves[0].move);
        // The toggles come as a pair inside make and unmake, so the move is taken back with the
        // same side to move as it left, and the next round starts from the same position.
        board.nullmoveToggle();
        board.nullmoveToggle();
        board.unmakeMove(moves[0].move);
    }
    EXPECT_EQ(allocationCount - before, 0);
    EXPECT_GT(total, 0);
}

}  // namespace

namespace {

TEST(AllocTest, TheCounterSeesAllocations) {
    // Taken before the board is built, so its construction counts too. If the counting operator
    // new were not linked in, the zero differences above would prove nothing, and this test would
    // fail.
    const std::int64_t before = allocationCount;
    Board board;
    board.inputFen(POSITIONS[0]);  // reading text allocates
    EXPECT_GT(allocationCount - before, 0);
}

}  // namespace
