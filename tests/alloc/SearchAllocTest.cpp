#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <sstream>
#include <string>

#include "board/Board.h"
#include "board/See.h"
#include "engine/Engine.h"
#include "main/Settings.h"
#include "test/Tests.h"

// Counts every allocation of the process, so that a test can prove that the search's hot paths
// allocate nothing once their work areas exist.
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

void prepare() {
    Settings& s = Settings::getInstance();
    s.getTranspositionTable().clear();
    s.getEvalHash().clear();
    s.getPawnHash().clear();
    s.getRepTable().clear();
    Engine::resetSearchState();
    Engine::useFixedDepth = true;
    Engine::stopSearch = false;
    Engine::current_depth = 1000;
    Engine::nodesSearched = 0;
}

TEST(SearchAllocTest, AlphaBetaQuiescenceAndSeeAllocateNothing) {
    Board board;
    board.inputFen(Tests::positions[0]);
    prepare();
    Engine::alphaBeta(board, 5 * 16, -32000, 32000, true, 1);  // warm-up
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(Tests::positions[i]);
        board.inputFen(Tests::positions[i]);
        prepare();
        const long before = allocations.load();
        Engine::alphaBeta(board, 6 * 16, -32000, 32000, true, 1);
        Engine::quiescentSearch(board, -32000, 32000, 1);
        std::array<Move, 256> moves;
        const int n = board.gen_caps(moves.data(), 0);
        for (int j = 0; j < n; ++j) See::see(board, moves[j].move);
        EXPECT_EQ(allocations.load() - before, 0);
        EXPECT_GT(Engine::nodesSearched, 1000);
    }
}

// A whole search allocates only the text of its info lines: a bounded amount per completed
// iteration, however many nodes it visits.
TEST(SearchAllocTest, SearchAllocatesOnlyPerIteration) {
    Board board;
    board.inputFen(Tests::positions[3]);
    prepare();
    testing::internal::CaptureStdout();
    Engine::search(board, 3, 0, 0, 0, false);  // warm-up
    testing::internal::GetCapturedStdout();

    prepare();
    testing::internal::CaptureStdout();
    const long before = allocations.load();
    Engine::search(board, 7, 0, 0, 0, false);
    const long used = allocations.load() - before;
    const std::string out = testing::internal::GetCapturedStdout();
    long infoLines = 0;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) infoLines += l.rfind("info ", 0) == 0;
    EXPECT_EQ(infoLines, 7);
    EXPECT_GT(Engine::totalNodesSearched, 10000);
    EXPECT_LE(used, infoLines * 64) << used << " allocations for " << infoLines << " info lines";
}

}  // namespace
