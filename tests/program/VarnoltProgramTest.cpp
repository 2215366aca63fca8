// The program's command line, run as a user runs it: --help, --version, bench and words it does
// not know.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "engine/Tablebases.h"
#include "EngineProcess.h"

namespace {

struct ProgramRun {
    std::string out;
    std::string err;
    std::optional<int> status;
};

// Runs the program with `args` and `input` on its standard input until it ends.
ProgramRun runProgram(const std::vector<std::string>& args, const std::string& input = "", int timeoutMs = 120000) {
    TempDir dir;
    EngineProcess program(VARNOLT_BINARY, args, dir.path);
    ProgramRun run;
    if (!program.started()) return run;
    program.sendRaw(input);
    program.closeInput();
    run.status = program.waitExit(timeoutMs);
    run.out = program.pendingOutput();
    run.err = program.errorText(0);
    return run;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::string::size_type begin = 0;
    while (begin < text.size()) {
        std::string::size_type end = text.find('\n', begin);
        if (end == std::string::npos) end = text.size();
        result.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return result;
}

// Times and speeds masked: what is left is the same on every run.
std::string masked(const std::string& text) {
    std::string t = std::regex_replace(text, std::regex("([Tt]ime: )[0-9:]+\\.[0-9]{3}"), "$1T");
    return std::regex_replace(t, std::regex(" nps [0-9]+ time [0-9]+ "), " nps N time T ");
}

const std::regex BENCH_LAST_LINE("([0-9]+) nodes ([0-9]+) nps");
const std::regex INFO_NODES(".* nodes ([0-9]+) nps .*");

// The nodes of every position's search added up: the count of each position's last info line.
std::int64_t suiteNodes(const std::vector<std::string>& output) {
    std::int64_t total = 0;
    std::int64_t position = 0;
    for (const std::string& line : output) {
        std::smatch m;
        if (line.rfind("Position ", 0) == 0 || line.rfind("Time: ", 0) == 0) {
            total += position;
            position = 0;
        } else if (std::regex_match(line, m, INFO_NODES)) {
            position = std::stoll(m[1]);
        }
    }
    return total;
}

TEST(VarnoltProgramTest, HelpPrintsTheUsageAndEndsTheProgram) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--help"}, {"-console", "--help"}, {"--help", "bench"}}) {
        SCOPED_TRACE(args.front() + " " + args.back());
        const ProgramRun run = runProgram(args, "quit\n");
        EXPECT_EQ(run.status, std::optional<int>(0));
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out.rfind("Usage: varnolt [-console] [-test] [-debug]\n", 0), 0u) << run.out;
        for (const char* word : {"-console", "-test", "-debug", "bench [depth]", "--help", "--version"})
            EXPECT_NE(run.out.find(std::string("  ") + word + " "), std::string::npos) << word;
        // Neither front end started.
        EXPECT_EQ(run.out.find("uciok"), std::string::npos);
        EXPECT_EQ(run.out.find("Welcome"), std::string::npos);
    }
}

TEST(VarnoltProgramTest, VersionPrintsTheVersionAndEndsTheProgram) {
    const ProgramRun run = runProgram({"--version"}, "quit\n");
    EXPECT_EQ(run.status, std::optional<int>(0));
    // The version, whether the endgame tables are built in, then the licence.
    const std::vector<std::string> out = lines(run.out);
    ASSERT_GE(out.size(), 3u);
    EXPECT_EQ(out[0], std::string("Varnolt ") + VARNOLT_VERSION);
    EXPECT_EQ(out[1], Tablebases::builtIn() ? "Syzygy tablebases: built in (Fathom)" : "Syzygy tablebases: not built in");
    EXPECT_NE(run.out.find("GPL-3.0-or-later"), std::string::npos);
    EXPECT_EQ(run.out.back(), '\n');
    EXPECT_EQ(run.err, "");
}

// GUIs start engines with words of their own: such a word is named on the error stream and the
// program starts as it would without it.
TEST(VarnoltProgramTest, UnknownWordIsReportedAndTheEngineStartsAsBefore) {
    // No search: a search would read the end of input as a stop.
    const std::string uciSession = "uci\nisready\nposition startpos moves e2e4\nisready\nquit\n";
    const ProgramRun plain = runProgram({}, uciSession);
    ASSERT_EQ(plain.status, std::optional<int>(0));
    ASSERT_NE(plain.out.find("readyok"), std::string::npos);
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--bogus"}, {"-Console"}, {"xboard", "-debug"}}) {
        SCOPED_TRACE(args.front());
        const ProgramRun run = runProgram(args, uciSession);
        EXPECT_EQ(run.status, std::optional<int>(0));
        EXPECT_EQ(masked(run.out), masked(plain.out));
        EXPECT_NE(run.err.find("\"" + args.front() + "\""), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    const ProgramRun console = runProgram({"-console"}, "board\nquit\n");
    const ProgramRun consoleWithWord = runProgram({"--bogus", "-console"}, "board\nquit\n");
    EXPECT_EQ(consoleWithWord.status, std::optional<int>(0));
    EXPECT_EQ(consoleWithWord.out, console.out);
    EXPECT_NE(consoleWithWord.err.find("\"--bogus\""), std::string::npos);
}

// "bench" is the speed test over the middle-game suite at depth 5 with one closing line that sums
// the nodes of its searches; the count is the same on every run.
TEST(VarnoltProgramTest, BenchIsTheSpeedTestClosedByItsNodeCount) {
    const ProgramRun first = runProgram({"bench"});
    const ProgramRun second = runProgram({"bench"});
    for (const ProgramRun* run : {&first, &second}) {
        EXPECT_EQ(run->status, std::optional<int>(0));
        EXPECT_EQ(run->err, "");
    }
    std::vector<std::string> firstLines = lines(first.out);
    const std::vector<std::string> secondLines = lines(second.out);
    ASSERT_FALSE(firstLines.empty());
    ASSERT_FALSE(secondLines.empty());
    std::smatch firstCount, secondCount;
    ASSERT_TRUE(std::regex_match(firstLines.back(), firstCount, BENCH_LAST_LINE)) << firstLines.back();
    ASSERT_TRUE(std::regex_match(secondLines.back(), secondCount, BENCH_LAST_LINE)) << secondLines.back();
    EXPECT_EQ(firstCount[1].str(), secondCount[1].str());
    EXPECT_EQ(firstCount[1].str(), "1104255");
    EXPECT_EQ(std::stoll(firstCount[1]), suiteNodes(firstLines));

    // Before its last line: exactly what the console's speed test prints.
    const ProgramRun console = runProgram({"-console"}, "speedtest 5\nquit\n");
    const std::string welcome = "\nWelcome to Varnolt v1.0 JA. Type 'help' for commands.\n\n->";
    ASSERT_EQ(console.out.rfind(welcome, 0), 0u);
    const std::string speedTest = console.out.substr(welcome.size(), console.out.size() - welcome.size() - 3);
    firstLines.pop_back();
    std::string benchText;
    for (const std::string& line : firstLines) benchText += line + "\n";
    EXPECT_EQ(masked(benchText), masked(speedTest));
}

TEST(VarnoltProgramTest, BenchTakesItsDepth) {
    const ProgramRun run = runProgram({"bench", "2"});
    EXPECT_EQ(run.status, std::optional<int>(0));
    const std::vector<std::string> output = lines(run.out);
    ASSERT_FALSE(output.empty());
    std::smatch count;
    ASSERT_TRUE(std::regex_match(output.back(), count, BENCH_LAST_LINE)) << output.back();
    EXPECT_EQ(std::stoll(count[1]), suiteNodes(output));
    EXPECT_LT(std::stoll(count[1]), 1104255);
    EXPECT_NE(run.out.find("\nPosition 50/50 Time: "), std::string::npos);
    const std::regex deeper(".* depth ([3-9]|[1-9][0-9]+) nodes .*");
    for (const std::string& line : output) EXPECT_FALSE(std::regex_match(line, deeper)) << line;
}

TEST(VarnoltProgramTest, BenchDepthThatIsNoWholeNumberAboveZeroIsRefused) {
    for (const char* depth : {"0", "-3", "x", "5x", "99999999999"}) {
        SCOPED_TRACE(depth);
        const ProgramRun run = runProgram({"bench", depth});
        EXPECT_EQ(run.status, std::optional<int>(2));
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(std::string("\"") + depth + "\""), std::string::npos) << run.err;
    }
}

}  // namespace
