// The texts the program's hosts print for the search's reports, and the scripted poll answers
// coming back in the search's result.

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "board/Board.h"
#include "board/Move.h"
#include "def/Definitions.h"
#include "engine/Engine.h"
#include "engine/SearchHost.h"
#include "main/Settings.h"
#include "main/TextHost.h"
#include "ScriptedHost.h"

namespace {

using D = Definitions;

int sq(const char* name) { return (name[1] - '1') * 16 + (name[0] - 'a'); }

LineEval e4e5(int eval) {
    LineEval result;
    result.line[0] = Move::createMove(D::W_PAWN, sq("e2"), sq("e4"), 0, 0, 0);
    result.line[1] = Move::createMove(D::B_PAWN, sq("e7"), sq("e5"), 0, 0, 0);
    result.eval = eval;
    return result;
}

TEST(TextHostTest, LineText) {
    struct Case {
        int eval;
        int multipv;
        std::int64_t elapsed;
        const char* text;
    };
    // The rate is of the time taken: 1234 nodes in 500 ms are 2468 a second, and no time at all
    // (or a clock that went back) counts as a millisecond.
    constexpr Case cases[] = {
        {25, 0, 0, "info score cp 25 depth 3 nodes 1234 nps 1234000 time 0 pv e2e4 e7e5 "},
        {-7, 0, 500, "info score cp -7 depth 3 nodes 1234 nps 2468 time 500 pv e2e4 e7e5 "},
        {30999, 0, 1, "info score cp 30999 depth 3 nodes 1234 nps 1234000 time 1 pv e2e4 e7e5 "},
        {31998, 0, 1000, "info score mate 1 depth 3 nodes 1234 nps 1234 time 1000 pv e2e4 e7e5 "},
        {31996, 0, 0, "info score mate 2 depth 3 nodes 1234 nps 1234000 time 0 pv e2e4 e7e5 "},
        {-31997, 0, 0, "info score mate -1 depth 3 nodes 1234 nps 1234000 time 0 pv e2e4 e7e5 "},
        {-31995, 0, 0, "info score mate -2 depth 3 nodes 1234 nps 1234000 time 0 pv e2e4 e7e5 "},
        {0, 0, -5, "info score cp 0 depth 3 nodes 1234 nps 1234000 time -5 pv e2e4 e7e5 "},
        // Several lines are numbered after the depth.
        {0, 2, 0, "info score cp 0 depth 3 multipv 2 nodes 1234 nps 1234000 time 0 pv e2e4 e7e5 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const LineEval line = e4e5(c.eval);
        EXPECT_EQ(TextHost::lineText({line, 3, c.multipv, 1234, c.elapsed}), c.text);
    }
}

// With UCI_ShowWDL the shares come right after the score, before the depth; the rest is as
// without them.
TEST(TextHostTest, LineTextWithShares) {
    const WinDrawLoss even{182, 680, 138};
    const WinDrawLoss won{1000, 0, 0};
    EXPECT_EQ(TextHost::lineText({e4e5(25), 3, 0, 1234, 0}, &even),
              "info score cp 25 wdl 182 680 138 depth 3 nodes 1234 nps 1234000 time 0 pv e2e4 e7e5 ");
    EXPECT_EQ(TextHost::lineText({e4e5(31998), 3, 2, 1234, 0}, &won),
              "info score mate 1 wdl 1000 0 0 depth 3 multipv 2 nodes 1234 nps 1234000 time 0 pv e2e4 e7e5 ");
}

TEST(TextHostTest, ExtrasAndCurrmoveTexts) {
    EXPECT_EQ(TextHost::extrasText({7, 12, 345}), "info depth 7 seldepth 12 hashfull 345");
    const int e2e4 = Move::createMove(D::W_PAWN, sq("e2"), sq("e4"), 0, 0, 0);
    // The progress line of a long search has no depth; the periodic one of the extras has.
    EXPECT_EQ(TextHost::currmoveText({e2e4, 3, 0}), "info currmove e2e4 currmovenumber 3");
    EXPECT_EQ(TextHost::currmoveText({e2e4, 1, 14}), "info depth 14 currmove e2e4 currmovenumber 1");
}

// What the host answers comes back in the result; nothing of it ends the program, and a search
// stopped before its first iteration completes still names its root moves.
TEST(TextHostTest, PollAnswersComeBackInTheResult) {
    ScriptedHost host;
    Engine engine(Settings::getInstance().getTables(), host);
    struct Case {
        const char* name;
        HostSignal signal;
        bool ponder;
        bool stop, ponderhit, quit, stillPondering;
    };
    const Case cases[] = {
        {"stop", HostSignal::STOP, false, true, false, false, false},
        {"quit", HostSignal::QUIT, false, false, false, true, false},
        {"stop while pondering", HostSignal::STOP, true, true, false, false, true},
        {"quit while pondering", HostSignal::QUIT, true, false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings::getInstance().getTables().clear();
        Board board;
        board.setupStart();
        Limits limits;
        limits.movetime = 60000;
        limits.ponder = c.ponder;
        // The answer comes at the third poll, after two with nothing to say.
        host.play({HostSignal::NONE, HostSignal::NONE, c.signal});
        testing::internal::CaptureStdout();
        const SearchResult& result = engine.search(board, limits);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(host.polls, 3u);
        EXPECT_EQ(result.stopReceived, c.stop);
        EXPECT_EQ(result.ponderhitReceived, c.ponderhit);
        EXPECT_EQ(result.quitReceived, c.quit);
        EXPECT_EQ(result.stillPondering, c.stillPondering);
        EXPECT_NE(result.firstRootMove, 0);
        EXPECT_EQ(result.budget, 60000);
        EXPECT_EQ(board.getFen(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    }
    // "ponderhit" turns a pondering search into a timed one, which its clock then ends.
    Board board;
    board.setupStart();
    Limits limits;
    limits.movetime = 50;
    limits.ponder = true;
    host.play({HostSignal::PONDERHIT});
    testing::internal::CaptureStdout();
    const SearchResult& result = engine.search(board, limits);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(result.ponderhitReceived);
    EXPECT_FALSE(result.stillPondering);
    EXPECT_FALSE(result.stopReceived);
    EXPECT_NE(result.best.line[0], 0);
}

}  // namespace
