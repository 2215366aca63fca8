// Scripted UCI sessions against the built binary on several threads: every search answers a legal
// move and a legal ponder move, "stop", "ponderhit", "isready", "quit" and the end of input reach
// every thread, and the thread count and the tables can change between searches. The
// thread-sanitizer build runs these against its own program (tests/run_tsan.sh).

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "EngineProcess.h"
#include "SessionLines.h"
#include "board/Board.h"
#include "board/Move.h"
#include "def/Text.h"
#include "main/Uci.h"

namespace {

// The longest a stopped search may take to answer; the sanitized program runs several times
// slower.
int answerMs() { return std::getenv("VARNOLT_TSAN") != nullptr ? 1500 : 300; }

int legalMoveCount(Board& board) {
    std::array<Move, 256> moves;
    return board.gen_allLegalMoves(moves.data(), 0);
}

// Checks a bestmove line on the position: a legal move ("0000" only where there is none) and,
// where the position after it has a legal reply, a legal ponder move.
void expectLegalAnswer(const std::string& line, const std::string& fen) {
    const std::vector<std::string> words = Text::split(line);
    ASSERT_GE(words.size(), 2u) << line;
    ASSERT_EQ(words[0], "bestmove") << line;
    Board board;
    board.inputFen(fen);
    if (legalMoveCount(board) == 0) {
        EXPECT_EQ(line, "bestmove 0000");
        return;
    }
    const int best = Uci::receiveMove(words[1], board);
    ASSERT_NE(best, 0) << line << " in " << fen;
    board.makeMove(best);
    if (legalMoveCount(board) == 0) {
        EXPECT_EQ(words.size(), 2u) << line;
        return;
    }
    ASSERT_EQ(words.size(), 4u) << line;
    EXPECT_EQ(words[2], "ponder") << line;
    EXPECT_NE(Uci::receiveMove(words[3], board), 0) << line << " in " << fen;
}

class Session {
public:
    explicit Session(int threads) {
        engine = std::make_unique<EngineProcess>(VARNOLT_BINARY, std::vector<std::string>{}, dir.path);
        engine->readUntil([](const std::string& l) { return l == "uciok"; });
        engine->send("setoption name Ponder value true");
        engine->send("setoption name Threads value " + std::to_string(threads));
    }

    void sync() {
        engine->send("isready");
        EXPECT_EQ(last(engine->readUntil([](const std::string& l) { return l == "readyok"; })), "readyok");
    }

    std::string go(const std::string& line) {
        sync();
        engine->send(line);
        const std::vector<std::string> lines = engine->readUntil(isBestmove);
        EXPECT_TRUE(isBestmove(last(lines))) << line << ": " << last(lines);
        return last(lines);
    }

    // Sends "go ..." and reads on until the search reports the depth.
    void startSearch(const std::string& line, int depth) {
        sync();
        engine->send(line);
        const std::vector<std::string> seen = engine->readUntil([&](const std::string& l) { return infoDepth(l) >= depth; });
        ASSERT_GE(infoDepth(last(seen)), depth) << last(seen);
    }

    void quit() {
        engine->send("quit");
        EXPECT_EQ(engine->waitExit(), std::optional<int>(0));
        EXPECT_EQ(engine->errorText(0), "");
    }

    TempDir dir;
    std::unique_ptr<EngineProcess> engine;
};

const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Positions of every kind an answer must cope with.
const char* const POSITIONS[] = {
    START_FEN,
    "4rrk1/pp1b2pp/5n2/3p1N2/8/2QB1qP1/PP3P1P/4RRK1 w - - 0 1",
    "rnbqkbnr/ppp2ppp/8/1B1pp3/4P3/8/PPPP1PPP/RNBQK1NR b KQkq - 1 3",       // in check
    "7k/8/6K1/8/8/8/8/5Q2 w - - 0 1",                                       // mate in one
    "r1bqkbnr/3pp1p1/n1P4p/pB3p2/4P3/2N5/PPP2PPP/R1BQK1NR w KQkq - 0 7",    // mate in two
    "k7/8/1K6/8/8/8/8/1R6 w - - 0 1",                                       // mate in two, a lone king
    "8/P7/8/8/8/8/k7/4K3 w - - 0 1",                                        // promotion
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 b - - 0 1",                                // mated next move whatever
    "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",        // checkmated
    "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",                                       // stalemate
    "k7/8/1QK5/8/8/8/8/8 b - - 0 1",                                        // stalemate
};

TEST(ThreadsProgramTest, LegalMoveAndPonderMoveOnEveryThreadCount) {
    for (const int threads : {2, 4, 8}) {
        SCOPED_TRACE(threads);
        Session s(threads);
        for (const char* fen : POSITIONS) {
            SCOPED_TRACE(fen);
            s.engine->send("ucinewgame");
            s.engine->send(std::string("position fen ") + fen);
            expectLegalAnswer(s.go("go movetime 150"), fen);
            s.engine->send(std::string("position fen ") + fen);
            expectLegalAnswer(s.go("go depth 5"), fen);
            s.engine->send(std::string("position fen ") + fen);
            expectLegalAnswer(s.go("go wtime 2000 btime 2000 winc 20 binc 20"), fen);
        }
        s.quit();
    }
}

// "stop", "ponderhit", "isready", "quit" and the end of input during searches on several threads.
TEST(ThreadsProgramTest, HostWordsDuringTheSearch) {
    enum class Word { Stop, PonderStop, Ponderhit, IsReady, Quit, EndOfInput };
    for (const int threads : {2, 8}) {
        for (const Word word : {Word::Stop, Word::PonderStop, Word::Ponderhit, Word::IsReady, Word::Quit,
                                Word::EndOfInput}) {
            SCOPED_TRACE(std::to_string(threads) + " threads, word " + std::to_string(static_cast<int>(word)));
            Session s(threads);
            s.engine->send("position startpos");
            const bool pondering = word == Word::PonderStop || word == Word::Ponderhit;
            ASSERT_NO_FATAL_FAILURE(
                s.startSearch(pondering ? "go ponder wtime 1000 btime 1000" : "go infinite", 6));
            const auto begin = std::chrono::steady_clock::now();
            switch (word) {
                case Word::Stop:
                case Word::PonderStop:
                    s.engine->send("stop");
                    expectLegalAnswer(last(s.engine->readUntil(isBestmove)), START_FEN);
                    EXPECT_LT(millisSince(begin), answerMs());
                    s.quit();
                    break;
                case Word::Ponderhit: {
                    // The clock starts at the hit: a second on the clock is a short budget.
                    s.engine->send("ponderhit");
                    expectLegalAnswer(last(s.engine->readUntil(isBestmove, 5000)), START_FEN);
                    EXPECT_LT(millisSince(begin), 1000);
                    s.quit();
                    break;
                }
                case Word::IsReady:
                    s.engine->send("isready");
                    EXPECT_EQ(last(s.engine->readUntil(
                                  [](const std::string& l) { return l == "readyok" || isBestmove(l); })),
                              "readyok");
                    EXPECT_LT(millisSince(begin), answerMs());
                    s.engine->send("stop");
                    expectLegalAnswer(last(s.engine->readUntil(isBestmove)), START_FEN);
                    s.quit();
                    break;
                case Word::Quit:
                    s.engine->send("quit");
                    EXPECT_EQ(s.engine->waitExit(answerMs() * 10), std::optional<int>(0));
                    EXPECT_LT(millisSince(begin), answerMs());
                    EXPECT_EQ(s.engine->errorText(0), "");
                    break;
                case Word::EndOfInput:
                    s.engine->closeInput();
                    expectLegalAnswer(last(s.engine->readUntil(isBestmove)), START_FEN);
                    EXPECT_EQ(s.engine->waitExit(answerMs() * 10), std::optional<int>(0));
                    EXPECT_LT(millisSince(begin), answerMs());
                    EXPECT_EQ(s.engine->errorText(0), "");
                    break;
            }
        }
    }
}

// The thread count, the table sizes and Clear Hash change between searches; refused values keep
// the count; and one thread after several searches exactly as a fresh program does.
TEST(ThreadsProgramTest, ThreadsAndTablesChangedBetweenSearches) {
    const auto withoutTimes = [](std::vector<std::string> lines) {
        for (std::string& l : lines) l = std::regex_replace(l, std::regex(" nps [0-9]+ time [0-9]+"), "");
        return lines;
    };
    const auto depthSeven = [](Session& s) {
        s.sync();
        s.engine->send("position startpos moves e2e4 e7e5");
        s.engine->send("go depth 7");
        return s.engine->readUntil(isBestmove);
    };
    Session fresh(1);
    const std::vector<std::string> expected = withoutTimes(depthSeven(fresh));
    ASSERT_TRUE(isBestmove(last(expected)));
    fresh.quit();

    Session s(3);
    const std::string fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
    const char* const changes[] = {"Threads value 2",  "Hash value 1",     "Threads value 8",
                                   "EvalHash value 2", "Clear Hash",       "Threads value 1",
                                   "PawnHash value 3", "Threads value 64", "Hash value 16",
                                   "Threads value 5"};
    for (const char* change : changes) {
        SCOPED_TRACE(change);
        s.engine->send(std::string("setoption name ") + change);
        s.engine->send(std::string("position fen ") + fen);
        expectLegalAnswer(s.go("go depth 6"), fen);
        s.engine->send(std::string("position fen ") + fen);
        expectLegalAnswer(s.go("go movetime 100"), fen);
    }
    for (const char* bad : {"0", "65", "-3", "two"}) {
        SCOPED_TRACE(bad);
        s.engine->send(std::string("setoption name Threads value ") + bad);
        s.sync();
        EXPECT_NE(s.engine->errorText(100).find("Failure when parsing set option: "), std::string::npos);
    }
    s.engine->send("setoption name Threads value 1");
    s.engine->send("setoption name EvalHash value 8");
    s.engine->send("setoption name PawnHash value 8");
    s.engine->send("setoption name Clear Hash");
    s.engine->send("ucinewgame");
    EXPECT_EQ(withoutTimes(depthSeven(s)), expected);
    s.engine->send("quit");
    EXPECT_EQ(s.engine->waitExit(), std::optional<int>(0));
}

}  // namespace
