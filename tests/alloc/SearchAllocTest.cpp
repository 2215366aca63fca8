#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "board/Board.h"
#include "board/See.h"
#include "engine/Engine.h"
#include "engine/SearchThread.h"
#include "main/Settings.h"
#include "test/Tests.h"
#include "ScriptedHost.h"

// The counting operator new of this binary (AllocTest.cpp) adds one per allocation.
extern std::int64_t allocationCount;

namespace {

// The engine of these tests, one for the whole run as a program has one: the depth it carries
// from search to search is part of what they check.
Engine& engine() {
    static ScriptedHost host;
    static Engine e(Settings::getInstance().getTables(), host);
    return e;
}
// Its main thread, for calling the search's parts directly.
SearchThread& searcher() { return engine().mainThread(); }

// Empty tables and a fresh search state whose iteration depth no node depth equals.
void prepare() {
    Settings::getInstance().getTables().clear();
    searcher().newSearch(1000);
}

TEST(SearchAllocTest, AlphaBetaQuiescenceAndSeeAllocateNothing) {
    Board board;
    board.inputFen(Tests::positions[0]);
    prepare();
    searcher().alphaBeta(board, 5 * 16, -32000, 32000, true, 1);  // warm-up
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(Tests::positions[i]);
        board.inputFen(Tests::positions[i]);
        prepare();
        const std::int64_t before = allocationCount;
        searcher().alphaBeta(board, 6 * 16, -32000, 32000, true, 1);
        searcher().quiescentSearch(board, -32000, 32000, 1);
        std::array<Move, 256> moves;
        const int n = board.gen_caps(moves.data(), 0);
        See exchange;
        for (int j = 0; j < n; ++j) exchange.see(board, moves[j].move);
        EXPECT_EQ(allocationCount - before, 0);
        EXPECT_GT(searcher().pendingNodes(), 1000);
    }
}

// A whole search allocates only the text of its info lines: a bounded amount per completed
// iteration, however many nodes it visits.
TEST(SearchAllocTest, SearchAllocatesOnlyPerIteration) {
    Board board;
    board.inputFen(Tests::positions[3]);
    prepare();
    testing::internal::CaptureStdout();
    engine().search(board, 3, 0, 0, 0, false);  // warm-up
    testing::internal::GetCapturedStdout();

    prepare();
    testing::internal::CaptureStdout();
    const std::int64_t before = allocationCount;
    engine().search(board, 7, 0, 0, 0, false);
    const std::int64_t used = allocationCount - before;
    const std::string out = testing::internal::GetCapturedStdout();
    long infoLines = 0;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) infoLines += l.rfind("info ", 0) == 0;
    EXPECT_EQ(infoLines, 7);
    EXPECT_GT(searcher().nodes(), 10000);
    EXPECT_LE(used, infoLines * 64) << used << " allocations for " << infoLines << " info lines";
}

// Helper threads allocate nothing while they search: the search on four threads allocates only
// the main thread's info lines (the line of a helper's deeper result among them).
TEST(SearchAllocTest, HelpersAllocateNothing) {
    ScriptedHost host;
    Engine threaded(Settings::getInstance().getTables(), host);
    threaded.setThreads(4);
    Board board;
    board.inputFen(Tests::positions[3]);
    prepare();
    testing::internal::CaptureStdout();
    threaded.search(board, 4, 0, 0, 0, false);  // warm-up
    testing::internal::GetCapturedStdout();

    // On a busy machine the helpers may get no processor before the main thread is through a
    // search: a deeper one follows until they have searched with it.
    bool helpersSearched = false;
    for (int depth = 8; depth <= 12 && !helpersSearched; ++depth) {
        SCOPED_TRACE(depth);
        prepare();
        testing::internal::CaptureStdout();
        const std::int64_t before = allocationCount;
        threaded.search(board, depth, 0, 0, 0, false);
        const std::int64_t used = allocationCount - before;
        const std::string out = testing::internal::GetCapturedStdout();
        long infoLines = 0;
        std::istringstream in(out);
        for (std::string l; std::getline(in, l);) infoLines += l.rfind("info ", 0) == 0;
        EXPECT_GE(infoLines, 1);
        EXPECT_LE(used, infoLines * 64) << used << " allocations for " << infoLines << " info lines";
        helpersSearched = threaded.nodes() > threaded.mainThread().nodes();
    }
    EXPECT_TRUE(helpersSearched);
}

}  // namespace
