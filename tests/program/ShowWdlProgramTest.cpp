// UCI_ShowWDL in scripted sessions against the built binary: off by default, with no trace in
// the lines; on, every line with a score carries "wdl W D L" right after it, shares for the side
// to move that add up to 1000, and certain results for mates and the endgame tables.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "EngineProcess.h"
#include "SyzygyTables.h"
#include "engine/Tablebases.h"

namespace {

namespace fs = std::filesystem;

const std::regex WDL_LINE(
    R"(info score (cp -?[0-9]+|mate -?[0-9]+) wdl ([0-9]+) ([0-9]+) ([0-9]+) depth [0-9]+ nodes [0-9]+ nps [0-9]+ time [0-9]+ pv( [a-h][1-8][a-h][1-8][qrbn]?)+ )");
const std::regex PLAIN_LINE(
    R"(info score (cp -?[0-9]+|mate -?[0-9]+) depth [0-9]+ nodes [0-9]+ nps [0-9]+ time [0-9]+ pv( [a-h][1-8][a-h][1-8][qrbn]?)+ )");

bool isScoreLine(const std::string& line) { return line.rfind("info score ", 0) == 0; }

std::string tablePath() { return syzygyTablePath(); }

class ShowWdlProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = std::make_unique<EngineProcess>(VARNOLT_BINARY, std::vector<std::string>{}, dir.path);
        ASSERT_TRUE(engine->started());
        engine->readUntil([](const std::string& l) { return l == "uciok"; });
    }
    void TearDown() override {
        engine->send("quit");
        EXPECT_EQ(engine->waitExit(), std::optional<int>(0));
    }

    // The score lines of a search of `fen` (or the start position) to `depth`, at least one.
    std::vector<std::string> scoreLines(const std::string& fen, int depth) {
        engine->send(fen.empty() ? "position startpos" : "position fen " + fen);
        engine->send("go depth " + std::to_string(depth));
        std::vector<std::string> lines;
        for (const std::string& l : engine->readUntilPrefix("bestmove"))
            if (isScoreLine(l)) lines.push_back(l);
        EXPECT_FALSE(lines.empty());
        return lines;
    }

    // Every line carries shares that add up; returns them as "W D L", one per line.
    std::vector<std::string> shares(const std::vector<std::string>& lines) {
        std::vector<std::string> result;
        for (const std::string& l : lines) {
            std::smatch m;
            if (!std::regex_match(l, m, WDL_LINE)) {
                ADD_FAILURE() << l;
                continue;
            }
            EXPECT_EQ(std::stoi(m[2]) + std::stoi(m[3]) + std::stoi(m[4]), 1000) << l;
            result.push_back(std::string(m[2]) + " " + std::string(m[3]) + " " + std::string(m[4]));
        }
        return result;
    }

    TempDir dir;
    std::unique_ptr<EngineProcess> engine;
};

}  // namespace

// Off, the lines are as they always were; on (in any case of "true"), each has its shares; off
// again, they are gone.
TEST_F(ShowWdlProgramTest, OffByDefaultAndSwitched) {
    for (const std::string& l : scoreLines("", 3)) EXPECT_TRUE(std::regex_match(l, PLAIN_LINE)) << l;
    engine->send("setoption name UCI_ShowWDL value TRUE");
    const std::vector<std::string> on = scoreLines("", 3);
    EXPECT_EQ(shares(on).size(), on.size());
    // The start position is near even: neither side is given the game.
    for (const std::string& s : shares(on)) {
        const int win = std::stoi(s), loss = std::stoi(s.substr(s.rfind(' ') + 1));
        EXPECT_LT(win, 500) << s;
        EXPECT_LT(loss, 500) << s;
    }
    engine->send("setoption name UCI_ShowWDL value false");
    for (const std::string& l : scoreLines("", 3)) EXPECT_TRUE(std::regex_match(l, PLAIN_LINE)) << l;
    EXPECT_EQ(engine->errorText(0), "");
}

// A mate for the side to move is a win, one against it a loss; a rook up is most of a win.
TEST_F(ShowWdlProgramTest, MatesAndBigScores) {
    engine->send("setoption name UCI_ShowWDL value true");
    struct Case {
        const char* fen;
        const char* score;  // the last line's score
        const char* shares;
    };
    const Case cases[] = {
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "score mate 1 ", "1000 0 0"},
        {"k7/8/1K6/8/8/8/8/7R b - - 0 1", "score mate -1 ", "0 0 1000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        const std::vector<std::string> lines = scoreLines(c.fen, 4);
        EXPECT_NE(lines.back().find(c.score), std::string::npos) << lines.back();
        EXPECT_EQ(shares({lines.back()}), std::vector<std::string>{c.shares});
    }
    // White a rook up in a quiet middlegame: a win more often than not, a loss hardly ever.
    const std::vector<std::string> lines = scoreLines("r1bqkbn1/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQq - 0 1", 5);
    const std::string last = shares({lines.back()}).at(0);
    EXPECT_GT(std::stoi(last), 500) << lines.back();
    EXPECT_LT(std::stoi(last.substr(last.rfind(' ') + 1)), 50) << lines.back();
}

// A position without a legal move is decided before any search: mated is a certain loss,
// stalemate a certain draw, and the one line before "bestmove 0000" says so.
TEST_F(ShowWdlProgramTest, PositionsWithoutAMove) {
    engine->send("setoption name UCI_ShowWDL value true");
    struct Case {
        const char* fen;
        const char* line;
    };
    const Case cases[] = {
        {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", "info depth 0 score mate 0 wdl 0 0 1000"},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "info depth 0 score cp 0 wdl 0 1000 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        engine->send(std::string("position fen ") + c.fen);
        engine->send("go depth 3");
        EXPECT_EQ(engine->readUntilPrefix("bestmove"), (std::vector<std::string>{c.line, "bestmove 0000"}));
    }
}

// The tables' verdict at the root: won 1000 0 0, drawn 0 1000 0 (the score 0 a search could give
// any even position is not).
TEST_F(ShowWdlProgramTest, TablebaseRoots) {
    REQUIRE_SYZYGY_TABLES();
    engine->send("setoption name SyzygyPath value " + tablePath());
    engine->send("setoption name UCI_ShowWDL value true");
    struct Case {
        const char* fen;
        const char* shares;
    };
    const Case cases[] = {
        {"3K4/3P1k2/8/8/8/8/r7/4R3 w - - 0 1", "1000 0 0"},  // won
        {"4r3/8/8/8/8/R7/3p1K2/3k4 b - - 0 1", "1000 0 0"},  // won, Black to move
        {"8/8/4k3/8/8/2K5/1R6/6r1 w - - 0 1", "0 1000 0"},   // rook against rook: drawn
        {"8/8/4k3/8/8/8/8/KN6 w - - 0 1", "0 1000 0"},       // a knight alone: drawn
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        for (const std::string& s : shares(scoreLines(c.fen, 6))) EXPECT_EQ(s, c.shares);
    }
    // The same drawn rook ending without the tables is the model's, not a certain draw.
    engine->send("setoption name SyzygyPath value <empty>");
    engine->send("setoption name Clear Hash");
    for (const std::string& s : shares(scoreLines("8/8/4k3/8/8/2K5/1R6/6r1 w - - 0 1", 6))) EXPECT_NE(s, "0 1000 0");
}
