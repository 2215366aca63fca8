#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "SuitePositions.h"
#include "board/Board.h"
#include "board/Evaluation.h"
#include "main/Settings.h"
#include "test/Tests.h"

extern std::int64_t allocationCount;

namespace {

std::vector<Board> suiteBoards() {
    std::vector<Board> boards;
    boards.reserve(suite::MIDDLE_GAME.size() + suite::ENDGAME.size() + 2);
    for (const char* fen : suite::MIDDLE_GAME) boards.emplace_back().inputFen(fen);
    for (const char* fen : suite::ENDGAME) boards.emplace_back().inputFen(fen);
    // A pure pawn ending with a race and a position with promoted pieces.
    boards.emplace_back().inputFen("7k/8/8/p7/P7/8/8/4K3 w - - 0 1");
    boards.emplace_back().inputFen("4k3/QQ6/8/8/8/8/qq6/4K3 w - - 0 1");
    return boards;
}

}  // namespace

TEST(EvalAllocTest, EvaluateAllocatesNothing) {
    Settings& settings = Settings::getInstance();
    Evaluation evaluation(settings.getEvalHash(), settings.getPawnHash());
    std::vector<Board> boards = suiteBoards();
    for (const Board& board : boards) evaluation.evaluate(board);  // warm-up

    // Cold tables: every call computes every term and stores its results.
    settings.getEvalHash().clear();
    settings.getPawnHash().clear();
    std::int64_t before = allocationCount;
    int sum = 0;
    for (const Board& board : boards) sum += evaluation.evaluate(board);
    EXPECT_EQ(allocationCount - before, 0) << "cold tables";

    // Pawn-table hits with the whole evaluation recomputed, then evaluation-table hits.
    settings.getEvalHash().clear();
    before = allocationCount;
    int again = 0;
    for (const Board& board : boards) again += evaluation.evaluate(board);
    for (const Board& board : boards) again -= evaluation.evaluate(board);
    EXPECT_EQ(allocationCount - before, 0) << "warm tables";
    EXPECT_EQ(again, 0);
    EXPECT_NE(sum, 0);
}

TEST(EvalAllocTest, CounterSeesAllocations) {
    const std::int64_t before = allocationCount;
    void* p = ::operator new(64);
    ::operator delete(p);
    EXPECT_EQ(allocationCount - before, 1);
}
