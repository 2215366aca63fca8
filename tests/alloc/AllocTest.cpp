// Counts every allocation of the process: making and unmaking moves, generating them and the
// attack tests must not allocate at all.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "board/Board.h"
#include "test/Perft.h"

namespace {
std::atomic<long> allocations{0};
}

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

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
        Perft::miniMax(board, 2);  // warm-up
        const long before = allocations.load();
        const std::int64_t nodes = Perft::miniMax(board, 4);
        EXPECT_EQ(allocations.load() - before, 0);
        EXPECT_GT(nodes, 0);
    }
}

TEST(AllocTest, GeneratorsAndAttackTestsAllocateNothing) {
    Board board;
    board.inputFen(POSITIONS[0]);
    static Move moves[256];
    const long before = allocations.load();
    int total = 0;
    for (int round = 0; round < 100; ++round) {
        total += board.gen_caps(moves, 0);
        total += board.gen_noncaps(moves, 0);
        total += board.gen_caps_and_promotions(moves, 0);
        total += board.gen_checkEvasions(moves, 0);
        total += board.getAttackers(board.tempArray.data(), 116, 1);
        total += board.isAttacked(85, 1) ? 1 : 0;
        total += board.isInCheck() ? 1 : 0;
        total += board.validateHashMove(moves[0].move) ? 1 : 0;
        total += board.validateKiller(moves[1].move) ? 1 : 0;
        board.makeMove(moves[0].move);
        board.nullmoveToggle();
        board.nullmoveToggle();
        board.unmakeMove(moves[0].move);
    }
    EXPECT_EQ(allocations.load() - before, 0);
    EXPECT_GT(total, 0);
}

}  // namespace

namespace {

TEST(AllocTest, TheCounterSeesAllocations) {
    const long before = allocations.load();
    Board board;
    board.inputFen(POSITIONS[0]);  // reading text allocates
    EXPECT_GT(allocations.load() - before, 0);
}

}  // namespace
