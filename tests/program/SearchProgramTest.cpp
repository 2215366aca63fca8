#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "EngineProcess.h"

// The search driven through the console of the built binary: timed searches end by their budget,
// by "stop", by "quit" or by the end of input; "isready" is answered while a search runs; a
// fixed-depth search prints the same lines on every run.

namespace {

bool isTimeLine(const std::string& l) { return l.find("Time: ") != std::string::npos; }

std::int64_t millisSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t).count();
}

std::vector<std::string> infoLines(const std::vector<std::string>& lines) {
    static const std::regex clock(" nps \\d+ time \\d+ ");
    std::vector<std::string> out;
    for (const std::string& l : lines) {
        const std::string::size_type at = l.find("info ");
        if (at != std::string::npos) out.push_back(std::regex_replace(l.substr(at), clock, " nps N time T "));
    }
    return out;
}

// Generous bounds: these catch a search that hangs or ignores its input, not slowness.
constexpr int HANG_MS = 4000;

TEST(SearchProgramTest, TimedSearchKeepsItsBudget) {
    EngineProcess p(VARNOLT_BINARY, {"-console"}, "");
    ASSERT_TRUE(p.started());
    const auto start = std::chrono::steady_clock::now();
    p.send("search 2000 t");
    const std::vector<std::string> out = p.readUntil(isTimeLine, 20000);
    const std::int64_t took = millisSince(start);
    ASSERT_FALSE(out.empty());
    ASSERT_TRUE(isTimeLine(out.back()));
    EXPECT_LT(took, HANG_MS);
    EXPECT_FALSE(infoLines(out).empty());
    p.send("quit");
    EXPECT_EQ(p.waitExit(), 0);
}

TEST(SearchProgramTest, StopEndsTimedSearch) {
    EngineProcess p(VARNOLT_BINARY, {"-console"}, "");
    ASSERT_TRUE(p.started());
    p.send("search 60000 t");
    // Wait for the first completed iteration, then interrupt.
    const std::vector<std::string> first = p.readUntil([](const std::string& l) { return l.find("info ") != std::string::npos; }, 20000);
    ASSERT_FALSE(first.empty());
    const auto start = std::chrono::steady_clock::now();
    p.send("stop");
    const std::vector<std::string> out = p.readUntil(isTimeLine, 20000);
    ASSERT_FALSE(out.empty());
    ASSERT_TRUE(isTimeLine(out.back()));
    EXPECT_LT(millisSince(start), HANG_MS);
    p.send("quit");
    EXPECT_EQ(p.waitExit(), 0);
}

TEST(SearchProgramTest, IsreadyDuringSearchAndQuit) {
    EngineProcess p(VARNOLT_BINARY, {"-console"}, "");
    ASSERT_TRUE(p.started());
    p.send("search 60000 t");
    p.readUntil([](const std::string& l) { return l.find("info ") != std::string::npos; }, 20000);
    p.send("isready");
    const std::vector<std::string> out = p.readUntil([](const std::string& l) { return l == "readyok" || isTimeLine(l); }, 20000);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), "readyok");  // answered while the search goes on
    const auto start = std::chrono::steady_clock::now();
    p.send("quit");
    const std::optional<int> status = p.waitExit(20000);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);
    EXPECT_LT(millisSince(start), HANG_MS);
}

TEST(SearchProgramTest, EndOfInputEndsTimedSearch) {
    EngineProcess p(VARNOLT_BINARY, {"-console"}, "");
    ASSERT_TRUE(p.started());
    p.send("search 60000 t");
    p.readUntil([](const std::string& l) { return l.find("info ") != std::string::npos; }, 20000);
    const auto start = std::chrono::steady_clock::now();
    p.closeInput();
    const std::optional<int> status = p.waitExit(20000);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);
    EXPECT_LT(millisSince(start), HANG_MS);
}

TEST(SearchProgramTest, FixedDepthIsRepeatable) {
    std::vector<std::vector<std::string>> runs;
    for (int run = 0; run < 2; ++run) {
        EngineProcess p(VARNOLT_BINARY, {"-console"}, "");
        ASSERT_TRUE(p.started());
        p.send("setboard r1bq1rk1/pp2ppbp/2np2p1/2n5/P3PP2/N1P2N2/1PB3PP/R1B1QRK1 b - - 0 1");
        p.send("search 7 d");
        runs.push_back(infoLines(p.readUntil(isTimeLine, 60000)));
        p.send("quit");
        EXPECT_EQ(p.waitExit(), 0);
    }
    ASSERT_EQ(runs[0].size(), 7u);
    EXPECT_EQ(runs[0], runs[1]);
}

}  // namespace
