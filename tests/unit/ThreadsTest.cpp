// Searches on several threads inside the test process: every answer is a legal line, the helpers'
// nodes are counted, the thread count can change between searches, and one thread is the
// single-threaded search again. The thread-sanitizer build runs these (tests/run_tsan.sh).

#include <gtest/gtest.h>

#if defined(__linux__)
#include <sched.h>
#include <sys/resource.h>
#endif

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "board/Board.h"
#include "board/Move.h"
#include "engine/Engine.h"
#include "engine/SearchThread.h"
#include "main/Settings.h"
#include "main/UciMode.h"
#include "ScriptedHost.h"
#include "test/Tests.h"

namespace {

// Positions of every kind an answer must cope with.
struct Position {
    const char* name;
    const char* fen;
    bool hasMove;
};
const Position POSITIONS[] = {
    {"start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", true},
    {"middle game", "4rrk1/pp1b2pp/5n2/3p1N2/8/2QB1qP1/PP3P1P/4RRK1 w - - 0 1", true},
    {"in check", "rnbqkbnr/ppp2ppp/8/1B1pp3/4P3/8/PPPP1PPP/RNBQK1NR b KQkq - 1 3", true},
    {"mate in one", "7k/8/6K1/8/8/8/8/5Q2 w - - 0 1", true},
    {"mate in two", "r1bqkbnr/3pp1p1/n1P4p/pB3p2/4P3/2N5/PPP2PPP/R1BQK1NR w KQkq - 0 7", true},
    {"promotion", "8/P7/8/8/8/8/k7/4K3 w - - 0 1", true},
    {"checkmated", "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", false},
    {"stalemate", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", false},
};

bool isLegal(Board& board, int move) { return UciMode::isLegal(move, board); }

// The info lines of a search, its result beside them.
std::vector<std::string> searchLines(Engine& engine, Board& board, const Limits& limits,
                                     LineEval* result = nullptr) {
    testing::internal::CaptureStdout();
    const LineEval r = engine.search(board, limits).best;
    // The search answers before its helpers have stopped; the tests change the tables between
    // searches, which only idle helpers allow.
    engine.waitForHelpers();
    const std::string out = testing::internal::GetCapturedStdout();
    if (result != nullptr) *result = r;
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

std::int64_t nodesOf(const std::string& line) {
    static const std::regex NODES(" nodes ([0-9]+) ");
    std::smatch m;
    return std::regex_search(line, m, NODES) ? std::stoll(m[1]) : -1;
}

TEST(ThreadsTest, EveryThreadCountAnswersALegalLine) {
    ScriptedHost host;
    Engine engine(Settings::getInstance().getTables(), host);
    for (const int threads : {2, 3, 4, 8}) {
        engine.setThreads(threads);
        ASSERT_EQ(engine.threads(), threads);
        for (const Position& p : POSITIONS) {
            SCOPED_TRACE(std::string(p.name) + " on " + std::to_string(threads) + " threads");
            Settings::getInstance().getTables().clear();
            Board board;
            board.inputFen(p.fen);
            const std::string fen = board.getFen();
            Limits limits;
            limits.depth = 6;
            LineEval r;
            searchLines(engine, board, limits, &r);
            // The caller's board is as it was.
            EXPECT_EQ(board.getFen(), fen);
            if (!p.hasMove) {
                EXPECT_EQ(r.line[0], 0);
                continue;
            }
            ASSERT_TRUE(isLegal(board, r.line[0])) << Move::inputNotation(r.line[0]);
            // Every move of the line is legal where it is played.
            int played = 0;
            for (; played < Search::LINE_LENGTH && r.line[played] != 0; ++played) {
                ASSERT_TRUE(isLegal(board, r.line[played])) << played << " " << Move::inputNotation(r.line[played]);
                board.makeMove(r.line[played]);
            }
            for (int i = played - 1; i >= 0; --i) board.unmakeMove(r.line[i]);
            EXPECT_EQ(board.getFen(), fen);
        }
    }
    // The mate in one is found on any number of threads.
    Board board;
    board.inputFen(POSITIONS[3].fen);
    Limits limits;
    limits.depth = 4;
    LineEval r;
    searchLines(engine, board, limits, &r);
    EXPECT_EQ(Move::inputNotation(r.line[0]), "f1f8");
    EXPECT_EQ(r.eval, 31998);
}

#if defined(__linux__)
// Every thread of the program, the helpers of a search among them, runs at the program's own
// scheduling policy and nice value: on a busy machine the helpers get their share of it.
TEST(ThreadsTest, HelpersRunAtTheProgramsOwnPriority) {
    ScriptedHost host;
    Engine engine(Settings::getInstance().getTables(), host);
    engine.setThreads(4);
    Board board;
    board.inputFen(POSITIONS[1].fen);
    Limits limits;
    limits.depth = 5;
    searchLines(engine, board, limits);
    const int ownPolicy = sched_getscheduler(0);
    errno = 0;
    const int ownNice = getpriority(PRIO_PROCESS, 0);
    ASSERT_EQ(errno, 0);
    int tasks = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        const pid_t tid = static_cast<pid_t>(std::stol(entry.path().filename().string()));
        SCOPED_TRACE(tid);
        EXPECT_EQ(sched_getscheduler(tid), ownPolicy);
        errno = 0;
        EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(tid)), ownNice);
        ++tasks;
    }
    EXPECT_GE(tasks, 4);
}
#endif

// An engine of four threads over empty tables, and the second middle game of the speed suite.
struct FourThreads {
    Engine engine;
    Board board;
    explicit FourThreads(SearchHost& host) : engine(Settings::getInstance().getTables(), host) {
        engine.setThreads(4);
        Settings::getInstance().getTables().clear();
        board.inputFen(Tests::positions[1]);
    }
};

TEST(ThreadsTest, InfoLinesCountTheHelpersNodes) {
    ScriptedHost host;
    FourThreads four(host);
    Engine& engine = four.engine;
    Limits limits;
    limits.depth = 9;
    const std::vector<std::string> lines = searchLines(engine, four.board, limits);
    ASSERT_FALSE(lines.empty());
    std::int64_t lastNodes = 0;
    for (const std::string& l : lines) {
        const std::int64_t n = nodesOf(l);
        if (n < 0) continue;
        EXPECT_GE(n, lastNodes) << l;
        lastNodes = n;
    }
    // The last line counts the main thread's nodes and what the helpers had done by then; the
    // total of the search, every thread's, is at least that and above the main thread's own.
    const std::int64_t mainNodes = engine.mainThread().nodes();
    EXPECT_GE(lastNodes, mainNodes);
    EXPECT_GE(engine.nodes(), lastNodes);
    EXPECT_GT(engine.nodes(), mainNodes);
    EXPECT_GT(engine.helperNodes(), 0);
}

// A host whose first poll keeps the main thread waiting, long enough for a helper to complete the
// depth asked for and so end the search with its line.
class SlowFirstPoll : public ScriptedHost {
public:
    HostSignal poll() override {
        if (polls == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        return ScriptedHost::poll();
    }
};

// The answer taken from a helper is shown as the main thread's own lines are: after the extras
// (depth, seldepth, hashfull) of its depth, which hosts read beside it.
TEST(ThreadsTest, HelpersLineComesWithItsExtras) {
    SlowFirstPoll host;
    FourThreads four(host);
    Limits limits;
    limits.depth = 5;
    limits.pollInput = true;
    limits.reportsExtras = true;
    const std::vector<std::string> lines = searchLines(four.engine, four.board, limits);
    static const std::regex SCORE("^info score .* depth ([0-9]+) .*");
    static const std::regex EXTRAS("^info depth ([0-9]+) seldepth [0-9]+ hashfull [0-9]+$");
    std::smatch m;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!std::regex_match(lines[i], m, SCORE)) continue;
        const std::string depth = m[1];
        ASSERT_GT(i, 0u) << lines[i];
        ASSERT_TRUE(std::regex_match(lines[i - 1], m, EXTRAS)) << lines[i - 1] << " before " << lines[i];
        EXPECT_EQ(m[1], depth) << lines[i - 1];
    }
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(std::regex_match(lines.back(), m, SCORE)) << lines.back();
    EXPECT_EQ(m[1], "5");
    // The main thread usually sleeps in its first poll while a helper finishes the depth; on a busy
    // machine the helpers may finish it before the main thread has searched enough to poll at all.
    // Either way the answer is a helper's, and its lines are checked above.
}

// Back on one thread, after searches on several, the search is the single-threaded one: the same
// node count as an engine that never had helpers.
TEST(ThreadsTest, ThreadsChangedBetweenSearches) {
    Board board;
    board.inputFen(Tests::positions[4]);
    Limits limits;
    limits.depth = 6;

    ScriptedHost singleHost;
    Engine single(Settings::getInstance().getTables(), singleHost);
    Settings::getInstance().getTables().clear();
    searchLines(single, board, limits);
    const std::int64_t expected = single.nodes();
    ASSERT_GT(expected, 0);

    ScriptedHost host;
    Engine engine(Settings::getInstance().getTables(), host);
    for (const int threads : {2, 8, 1, 5, 3, 1}) {
        SCOPED_TRACE(threads);
        engine.setThreads(threads);
        EXPECT_EQ(engine.threads(), threads);
        // The tables may change between searches too.
        Settings::getInstance().setEvalTableSize(threads % 2 == 0 ? 2 : 8);
        Settings::getInstance().setPawnTableSize(threads % 2 == 0 ? 1 : 8);
        Settings::getInstance().getTables().clear();
        LineEval r;
        searchLines(engine, board, limits, &r);
        EXPECT_TRUE(isLegal(board, r.line[0]));
    }
    Settings::getInstance().setEvalTableSize(8);
    Settings::getInstance().setPawnTableSize(8);
    Settings::getInstance().getTables().clear();
    engine.forgetSearches();
    // Set afresh: a search may leave the piece lists in another order, and with them the order
    // of the moves.
    board.inputFen(Tests::positions[4]);
    searchLines(engine, board, limits);
    EXPECT_EQ(engine.nodes(), expected);
}

TEST(ThreadsTest, ThreadCountOutsideTheRangeIsRefused) {
    ScriptedHost host;
    Engine engine(Settings::getInstance().getTables(), host);
    engine.setThreads(3);
    for (const int bad : {0, -1, Engine::THREADS_MAX + 1}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(engine.setThreads(bad), std::invalid_argument);
        EXPECT_EQ(engine.threads(), 3);
    }
    engine.setThreads(Engine::THREADS_MAX);
    EXPECT_EQ(engine.threads(), Engine::THREADS_MAX);
    engine.setThreads(1);
    EXPECT_EQ(engine.threads(), 1);
}

// The main thread reports several lines while the helpers search one.
TEST(ThreadsTest, SeveralLinesOnSeveralThreads) {
    ScriptedHost host;
    Engine engine(Settings::getInstance().getTables(), host);
    engine.setThreads(4);
    Settings::getInstance().getTables().clear();
    Board board;
    board.setupStart();
    Limits limits;
    limits.depth = 5;
    limits.multiPV = 3;
    LineEval r;
    const std::vector<std::string> lines = searchLines(engine, board, limits, &r);
    ASSERT_EQ(lines.size(), 15u);
    const std::regex line("info score cp -?[0-9]+ depth ([0-9]+) multipv ([0-9]) nodes .*");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, line)) << lines[i];
        EXPECT_EQ(std::stoi(m[1]), static_cast<int>(i / 3 + 1));
        EXPECT_EQ(std::stoi(m[2]), static_cast<int>(i % 3 + 1));
    }
    EXPECT_TRUE(isLegal(board, r.line[0]));
    EXPECT_NE(lines[12].find(" pv " + Move::inputNotation(r.line[0]) + " "), std::string::npos) << lines[12];
}

// A node limit counts every thread's nodes.
TEST(ThreadsTest, NodeLimitCountsEveryThread) {
    ScriptedHost host;
    Engine engine(Settings::getInstance().getTables(), host);
    engine.setThreads(4);
    Settings::getInstance().getTables().clear();
    Board board;
    board.setupStart();
    Limits limits;
    limits.nodes = 200000;
    LineEval r;
    searchLines(engine, board, limits, &r);
    EXPECT_TRUE(isLegal(board, r.line[0]));
    EXPECT_GE(engine.nodes(), limits.nodes);
    EXPECT_LT(engine.nodes(), 2 * limits.nodes);
}

// Root moves named by the host bind the helpers too.
TEST(ThreadsTest, SearchMovesBindEveryThread) {
    ScriptedHost host;
    Engine engine(Settings::getInstance().getTables(), host);
    engine.setThreads(6);
    Settings::getInstance().getTables().clear();
    Board board;
    board.inputFen("4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1");  // exd5 wins the queen
    std::array<Move, 256> moves;
    const int count = board.gen_allLegalMoves(moves.data(), 0);
    Limits limits;
    limits.depth = 8;
    for (int i = 0; i < count; ++i)
        if (Move::inputNotation(moves[i].move) == "e1f1" || Move::inputNotation(moves[i].move) == "e1f2")
            limits.searchMoves[limits.searchMovesCount++] = moves[i].move;
    ASSERT_EQ(limits.searchMovesCount, 2);
    LineEval r;
    searchLines(engine, board, limits, &r);
    EXPECT_TRUE(r.line[0] == limits.searchMoves[0] || r.line[0] == limits.searchMoves[1])
        << Move::inputNotation(r.line[0]);
}

}  // namespace
