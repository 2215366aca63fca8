// Scripted UCI and console sessions against the built binary for the clock and the stop: every
// search answers within its clock and within the poll interval of "stop", "isready" and "quit",
// whatever the position, and each "go" gets exactly the limits on its own line.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "EngineProcess.h"
#include "SessionLines.h"
#include "board/Board.h"
#include "def/Text.h"
#include "main/Uci.h"

namespace {

// A position whose depth-1 search runs for minutes: its quiescence searches are full of checks
// and captures.
const char* const HOSTILE = "R3K2R/P1PPQPB1/BN2PNP1/3pn3/1P2p3/2n2q1P/pppbbppp/r3k2r w - - 0 1";
const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char* const MATE_IN_TWO = "r1bqkbnr/3pp1p1/n1P4p/pB3p2/4P3/2N5/PPP2PPP/R1BQK1NR w KQkq - 0 7";  // d1h5

// The longest a stopped or finished search may take to say so.
constexpr int ANSWER_MS = 300;

int maxDepth(const std::vector<std::string>& lines) {
    int depth = -1;
    for (const std::string& l : lines) depth = std::max(depth, infoDepth(l));
    return depth;
}

// The move of a bestmove line, checked to be legal on the position.
std::string legalBestmove(const std::string& line, const std::string& fen) {
    const std::vector<std::string> words = Text::split(line);
    EXPECT_GE(words.size(), 2u) << line;
    if (words.size() < 2) return "";
    Board board;
    board.inputFen(fen);
    EXPECT_NE(Uci::receiveMove(words[1], board), 0) << line << " in " << fen;
    return words[1];
}

class Session {
public:
    explicit Session(const std::vector<std::string>& args = {}) {
        engine = std::make_unique<EngineProcess>(VARNOLT_BINARY, args, dir.path);
        if (args.empty()) engine->readUntil([](const std::string& l) { return l == "uciok"; });
    }

    // The output of a "go" up to its bestmove, and the milliseconds from the go to the answer.
    std::vector<std::string> go(const std::string& line, std::int64_t* took = nullptr, int timeoutMs = 30000) {
        sync();
        const auto begin = std::chrono::steady_clock::now();
        engine->send(line);
        std::vector<std::string> lines = engine->readUntil(isBestmove, timeoutMs);
        if (took != nullptr) *took = millisSince(begin);
        EXPECT_TRUE(isBestmove(last(lines))) << line << ": " << last(lines);
        return lines;
    }

    void sync() {
        engine->send("isready");
        const std::vector<std::string> lines = engine->readUntil([](const std::string& l) { return l == "readyok"; });
        EXPECT_EQ(last(lines), "readyok");
    }

    void quit() {
        engine->send("quit");
        EXPECT_EQ(engine->waitExit(), std::optional<int>(0));
    }

    TempDir dir;
    std::unique_ptr<EngineProcess> engine;
};

}  // namespace

// A fixed-depth search reads "stop", "isready", "quit" and the end of input at once, and a search
// that nothing disturbs is the same as ever.
TEST(ClockProgramTest, FixedDepthSearchAnswersTheHost) {
    enum class Word { Stop, IsReady, Quit, EndOfInput };
    for (const Word word : {Word::Stop, Word::IsReady, Word::Quit, Word::EndOfInput}) {
        SCOPED_TRACE(static_cast<int>(word));
        Session s;
        s.engine->send("position startpos");
        s.engine->send("go depth 30");
        // Deep enough that the search has a long way to go.
        const std::vector<std::string> seen = s.engine->readUntil([](const std::string& l) { return infoDepth(l) >= 7; });
        ASSERT_GE(infoDepth(last(seen)), 7) << last(seen);
        const auto begin = std::chrono::steady_clock::now();
        switch (word) {
            case Word::Stop: {
                s.engine->send("stop");
                const std::vector<std::string> lines = s.engine->readUntil(isBestmove);
                EXPECT_LT(millisSince(begin), ANSWER_MS);
                legalBestmove(last(lines), START_FEN);
                s.quit();
                break;
            }
            case Word::IsReady: {
                s.engine->send("isready");
                const std::vector<std::string> lines =
                    s.engine->readUntil([](const std::string& l) { return l == "readyok" || isBestmove(l); });
                EXPECT_EQ(last(lines), "readyok");
                EXPECT_LT(millisSince(begin), ANSWER_MS);
                s.engine->send("stop");
                legalBestmove(last(s.engine->readUntil(isBestmove)), START_FEN);
                s.quit();
                break;
            }
            case Word::Quit:
                s.engine->send("quit");
                EXPECT_EQ(s.engine->waitExit(ANSWER_MS * 10), std::optional<int>(0));
                EXPECT_LT(millisSince(begin), ANSWER_MS);
                break;
            case Word::EndOfInput:
                s.engine->closeInput();
                legalBestmove(last(s.engine->readUntil(isBestmove)), START_FEN);
                EXPECT_EQ(s.engine->waitExit(ANSWER_MS * 10), std::optional<int>(0));
                EXPECT_LT(millisSince(begin), ANSWER_MS);
                break;
        }
    }
}

TEST(ClockProgramTest, ConsoleDepthSearchAnswersTheUser) {
    enum class Word { Stop, Quit, EndOfInput };
    for (const Word word : {Word::Stop, Word::Quit, Word::EndOfInput}) {
        SCOPED_TRACE(static_cast<int>(word));
        Session s({"-console"});
        s.engine->send("search 30 d");
        const std::vector<std::string> seen =
            s.engine->readUntil([](const std::string& l) { return l.find("depth 7 ") != std::string::npos; });
        ASSERT_NE(last(seen).find("depth 7 "), std::string::npos) << last(seen);
        const auto begin = std::chrono::steady_clock::now();
        if (word == Word::Stop) {
            s.engine->send("stop");
            const std::vector<std::string> lines =
                s.engine->readUntil([](const std::string& l) { return l.rfind("Time: ", 0) == 0; });
            EXPECT_EQ(last(lines).rfind("Time: ", 0), 0u) << last(lines);
            EXPECT_LT(millisSince(begin), ANSWER_MS);
            s.quit();
        } else {
            if (word == Word::Quit) s.engine->send("quit");
            else s.engine->closeInput();
            EXPECT_EQ(s.engine->waitExit(ANSWER_MS * 10), std::optional<int>(0));
            EXPECT_LT(millisSince(begin), ANSWER_MS);
        }
    }
}

// Each "go" stands alone: a depth or movetime of one line does not limit the next.
TEST(ClockProgramTest, NoLimitCarriesOver) {
    Session s;
    EXPECT_EQ(maxDepth(s.go("go depth 3")), 3);
    s.engine->send("position startpos");
    EXPECT_GT(maxDepth(s.go("go wtime 20000 btime 20000")), 3);
    s.engine->send("position startpos");
    s.go("go movetime 1000");
    s.engine->send("position startpos");
    std::int64_t took = 0;
    s.go("go wtime 300 btime 300", &took);
    EXPECT_LT(took, 300);
    s.quit();
}

// Whatever the clock left, the answer comes before it runs out: a row of the budget that would
// overrun it is cut to fit.
TEST(ClockProgramTest, AnswerWithinAShortClock) {
    struct Case {
        const char* go;
        int clockMs;
    };
    const Case cases[] = {
        {"go wtime 50 btime 50 winc 1000 binc 1000", 50},
        {"go wtime 400 btime 400 winc 1000 binc 1000", 400},
        {"go wtime 10 btime 10", 10},
        {"go wtime 120 btime 120 winc 100 binc 100", 120},
    };
    Session s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.go);
        s.engine->send("position startpos moves e2e4");
        std::int64_t took = 0;
        const std::vector<std::string> lines = s.go(c.go, &took);
        EXPECT_LT(took, c.clockMs);
        Board board;
        board.setupStart();
        board.makeMove(Uci::receiveMove("e2e4", board));
        legalBestmove(last(lines), board.getFen());
    }
    s.quit();
}

TEST(ClockProgramTest, MovesToGoShapesTheBudget) {
    Session s;
    std::int64_t lastMove = 0;
    std::int64_t fortieth = 0;
    s.go("go wtime 4000 btime 4000 movestogo 1", &lastMove);
    s.engine->send("position startpos");
    s.go("go wtime 4000 btime 4000 movestogo 40", &fortieth);
    // The last move of a control takes much more than a fortieth of the clock, never all of it.
    EXPECT_GT(lastMove, 1000);
    EXPECT_LT(lastMove, 4000);
    EXPECT_LT(fortieth, 400);
    s.quit();
}

// "go nodes" is reproducible: after "ucinewgame", the same position and node count give the same
// search, line for line but for the time and the rate.
TEST(ClockProgramTest, NodesTwiceSameResult) {
    Session s;
    std::vector<std::string> runs[2];
    for (std::vector<std::string>& run : runs) {
        s.engine->send("ucinewgame");
        s.engine->send("position startpos moves e2e4 e7e5 g1f3");
        // The root-move lines come by the clock (after a second), the rest by the nodes.
        for (const std::string& l : s.go("go nodes 200000"))
            if (l.find(" currmove ") == std::string::npos)
                run.push_back(std::regex_replace(l, std::regex(" nps [0-9]+ time [0-9]+"), ""));
    }
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_GE(maxDepth(runs[0]), 5);
    s.quit();
}

TEST(ClockProgramTest, MateSearchStopsAtTheMate) {
    Session s;
    s.engine->send(std::string("position fen ") + MATE_IN_TWO);
    const std::vector<std::string> lines = s.go("go mate 2");
    std::string lastIteration;
    for (const std::string& l : lines)
        if (l.rfind("info score ", 0) == 0) lastIteration = l;
    EXPECT_EQ(lastIteration.rfind("info score mate 2 ", 0), 0u) << lastIteration;
    EXPECT_EQ(legalBestmove(last(lines), MATE_IN_TWO), "d1h5");
    s.quit();
}

TEST(ClockProgramTest, SearchMoves) {
    Session s;
    // Alone: a short search of the one move.
    s.engine->send("position startpos");
    EXPECT_EQ(legalBestmove(last(s.go("go searchmoves a2a3")), START_FEN), "a2a3");
    // With a depth: only the named moves, to that depth.
    s.engine->send("position startpos");
    std::vector<std::string> lines = s.go("go depth 5 searchmoves h2h3 g2g4");
    EXPECT_EQ(maxDepth(lines), 5);
    const std::string move = legalBestmove(last(lines), START_FEN);
    EXPECT_TRUE(move == "h2h3" || move == "g2g4") << move;
    for (const std::string& l : lines) {
        if (infoDepth(l) < 0) continue;
        const std::string pv = l.substr(l.find(" pv ") + 4);
        EXPECT_TRUE(pv.rfind("h2h3 ", 0) == 0 || pv.rfind("g2g4 ", 0) == 0) << l;
    }
    // With infinite: searched until "stop", and a move that is not legal is reported and left out.
    s.engine->send("position startpos");
    s.engine->send("go infinite searchmoves b1a3 e2e5");
    lines = s.engine->readUntil([](const std::string& l) { return infoDepth(l) >= 4; });
    ASSERT_GE(infoDepth(last(lines)), 4);
    s.engine->send("stop");
    EXPECT_EQ(legalBestmove(last(s.engine->readUntil(isBestmove)), START_FEN), "b1a3");
    EXPECT_NE(s.engine->errorText().find("e2e5"), std::string::npos);
    s.quit();
}

// The position whose quiescence runs for minutes answers on time, and at once on "stop".
TEST(ClockProgramTest, HostilePositionAnswersOnTime) {
    Session s;
    const std::string position = std::string("position fen ") + HOSTILE;
    struct Case {
        const char* go;
        int limitMs;
    };
    for (const Case& c : {Case{"go movetime 200", 200}, Case{"go wtime 300 btime 300", 300}}) {
        SCOPED_TRACE(c.go);
        s.engine->send(position);
        std::int64_t took = 0;
        const std::vector<std::string> lines = s.go(c.go, &took);
        EXPECT_LT(took, c.limitMs);
        legalBestmove(last(lines), HOSTILE);
    }
    s.engine->send(position);
    s.sync();
    s.engine->send("go depth 3");
    // Past the first second: a stop before it lets the first iteration go on until then.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    const auto begin = std::chrono::steady_clock::now();
    s.engine->send("stop");
    const std::vector<std::string> lines = s.engine->readUntil(isBestmove);
    EXPECT_LT(millisSince(begin), ANSWER_MS);
    legalBestmove(last(lines), HOSTILE);
    s.quit();
}

// Many queens, double checks, promotions on both sides: each answers "go movetime 100" within its
// hundred milliseconds, with a legal move.
TEST(ClockProgramTest, HostilePositionsWithinMovetime) {
    const char* const positions[] = {
        HOSTILE,
        "2r4R/1p6/1PNPQQ1P/1P6/3N1K1P/1b1k1P1q/3P4/q3r1R1 b - - 0 1",
        "4Q1RN/2q5/1p2Q1qk/1p1rp3/1N6/pr6/3pp1p1/1Kb3Q1 w - - 0 1",
        "2nbk3/3N4/Q1B3KR/q3pP2/Q1r1p1n1/2qpp1p1/1q3Q2/1Q3q2 b - - 0 1",
        "8/qN6/3Q3N/1K2Qp2/5q2/4k2q/2bb1p2/4q3 b - - 0 1",
        "4kn1K/Q7/P2Pq3/3p4/p2P3N/2PRP3/PpQq3Q/8 b - - 0 1",
        "8/Kb1p4/8/3QnQ2/2q3N1/2k2q1q/B3Qp2/3q4 w - - 0 1",
        "k7/2PPPPPP/8/8/8/8/pppppp2/6K1 w - - 0 1",  // promotions on both sides, in check
        "r3k3/1P6/8/8/8/8/6p1/4K2R b - - 0 1",       // promotions with and without capture
        "4r1k1/8/8/8/8/5n2/8/4K3 w - - 0 1",         // double check
        "qqqqkqqq/8/8/8/8/8/8/QQQQKQQQ w - - 0 1",
    };
    Session s;
    for (const char* fen : positions) {
        SCOPED_TRACE(fen);
        s.engine->send(std::string("position fen ") + fen);
        std::int64_t took = 0;
        const std::vector<std::string> lines = s.go("go movetime 100", &took);
        EXPECT_LT(took, 100);
        legalBestmove(last(lines), fen);
    }
    s.quit();
}
