// The debug log works per line: with it open, the search's poll of the input allocates nothing
// while no line is waiting, and a search allocates no more than without it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>

#include "board/Board.h"
#include "engine/Engine.h"
#include "main/DebugLog.h"
#include "main/LineReader.h"
#include "main/Settings.h"
#include "main/UciHost.h"
#include "test/Tests.h"

extern std::int64_t allocationCount;

namespace {

std::string logPath() { return (std::filesystem::temp_directory_path() / ("varnolt-alloc-" + std::to_string(getpid()) + ".log")).string(); }

TEST(DebugLogAllocTest, PollWithTheLogOpenAllocatesNothing) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    LineReader reader(fds[0]);
    DebugLog log;
    ASSERT_TRUE(log.open(logPath()));
    reader.echoTo(&log);
    UciHost host(reader);
    host.poll();  // warm-up
    const std::int64_t before = allocationCount;
    for (int i = 0; i < 10000; ++i) EXPECT_EQ(host.poll(), HostSignal::NONE);
    EXPECT_EQ(allocationCount - before, 0);
    log.close();
    std::filesystem::remove(logPath());
    close(fds[1]);
    close(fds[0]);
}

// A search whose info lines pass through the log: a bounded number of allocations per line, as
// without it, however many nodes it visits.
TEST(DebugLogAllocTest, SearchWithTheLogOpenAllocatesOnlyPerLine) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    LineReader reader(fds[0]);
    UciHost host(reader);
    Engine engine(Settings::getInstance().getTables(), host);
    DebugLog log;
    Board board;
    board.inputFen(Tests::positions[3]);
    Limits limits;
    limits.depth = 3;
    limits.pollInput = true;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(log.open(logPath()));
    engine.search(board, limits);  // warm-up
    Settings::getInstance().getTables().clear();
    limits.depth = 7;
    const std::int64_t before = allocationCount;
    engine.search(board, limits);
    const std::int64_t used = allocationCount - before;
    log.close();
    const std::string out = testing::internal::GetCapturedStdout();
    long lines = 0;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) ++lines;
    EXPECT_GE(lines, 7);
    EXPECT_LE(used, lines * 64) << used << " allocations for " << lines << " lines";
    std::filesystem::remove(logPath());
    close(fds[1]);
    close(fds[0]);
}

}  // namespace
