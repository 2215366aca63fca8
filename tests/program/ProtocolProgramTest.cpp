// The corners of the protocol where hosts tripped, one UCI session each against the built binary:
// a second "go" without "position", mate distances that cross searches, games longer than the
// history, "uci" after start-up, a stop before the first iteration, many threads on a clock, and
// the options and reports a host sees.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "EngineProcess.h"
#include "PolyglotRecord.h"
#include "SessionLines.h"
#include "UciAnswer.h"
#include "board/Board.h"
#include "board/Move.h"
#include "main/Uci.h"

namespace {

const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// White mates in two (a1a6, then a6a7); after a1a6 Black is mated in one.
const char* const MATE_IN_TWO = "kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1";
// A Chess960 start whose rights only Chess960 reads, twice: as rook files and as KQkq with the
// king on g1.
const char* const CHESS960_FILES = "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9";
const char* const CHESS960_KQKQ = "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w KQkq - 2 9";

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The fields of an iteration's info line.
struct Info {
    bool valid = false;
    std::string score;  // "cp 25" or "mate 2"
    int depth = -1;
    int multipv = 0;
    std::int64_t nodes = 0;
    std::vector<std::string> pv;
};

Info parseInfo(const std::string& line) {
    static const std::regex LINE(
        R"(^info score ((?:cp|mate) -?[0-9]+) depth ([0-9]+)(?: multipv ([0-9]+))? nodes ([0-9]+) nps [0-9]+ time [0-9]+ pv (.*)$)");
    std::smatch m;
    Info info;
    if (!std::regex_match(line, m, LINE)) return info;
    info.valid = true;
    info.score = m[1];
    info.depth = std::stoi(m[2]);
    info.multipv = m[3].matched ? std::stoi(m[3]) : 0;
    info.nodes = std::stoll(m[4]);
    info.pv = words(m[5]);
    return info;
}

std::vector<Info> infos(const std::vector<std::string>& lines) {
    std::vector<Info> out;
    for (const std::string& l : lines)
        if (Info i = parseInfo(l); i.valid) out.push_back(i);
    return out;
}

// The move of a bestmove line.
std::string bestOf(const std::vector<std::string>& lines) {
    const std::vector<std::string> w = words(last(lines));
    return w.size() >= 2 && w[0] == "bestmove" ? w[1] : "";
}

Board boardAfter(const std::string& fen, const std::vector<std::string>& moves) {
    Board board;
    board.inputFen(fen);
    for (const std::string& m : moves) board.makeMove(Uci::receiveMove(m, board));
    return board;
}

bool legalIn(const std::string& move, Board board) { return Uci::receiveMove(move, board) != 0; }

// One session with the program: its standard streams, and the readers a session needs.
class Session {
public:
    // `shellPrefix`, when given, is run by the shell before the program (a ulimit, say).
    explicit Session(const std::string& cwd, const std::string& shellPrefix = "") {
        if (shellPrefix.empty())
            process = std::make_unique<EngineProcess>(VARNOLT_BINARY, std::vector<std::string>{}, cwd);
        else
            process = std::make_unique<EngineProcess>(
                "/bin/sh", std::vector<std::string>{"-c", shellPrefix + "; exec \"$0\"", VARNOLT_BINARY}, cwd);
        greeting = process->readUntil([](const std::string& l) { return l == "uciok"; });
    }
    void send(const std::string& line) { process->send(line); }
    std::vector<std::string> go(const std::string& line, int timeoutMs = 30000) {
        send(line);
        return process->readUntil(isBestmove, timeoutMs);
    }
    // What came before "readyok" answered an "isready" sent now.
    std::vector<std::string> sync() {
        send("isready");
        std::vector<std::string> lines = process->readUntil([](const std::string& l) { return l == "readyok"; });
        EXPECT_EQ(last(lines), "readyok");
        if (!lines.empty()) lines.pop_back();
        return lines;
    }
    std::string errors(int waitMs = 100) { return process->errorText(waitMs); }
    std::unique_ptr<EngineProcess> process;
    std::vector<std::string> greeting;
};

struct Case {
    const char* id;    // the test's name
    const char* name;  // what it shows
    std::function<void(Session&, const std::string& dir)> run;
    const char* shellPrefix = "";
};


bool sanitized() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#else
    const char* s = std::getenv("VARNOLT_SANITIZED");
    return s != nullptr && std::string(s) == "1";
#endif
}

const Case CASES[] = {
    {"SecondGoSamePosition", "a second go searches the position set, for the side to move",
     [](Session& s, const std::string&) {
         s.send("position startpos");
         const Board start = boardAfter(START_FEN, {});
         for (int i = 0; i < 3; ++i) {
             const std::string best = bestOf(s.go("go depth 5"));
             EXPECT_TRUE(legalIn(best, start)) << "go " << i + 1 << ": " << best;
         }
         // With Ponder on, the reply is checked on a board the answer leaves alone.
         s.send("setoption name Ponder value true");
         s.send("position startpos moves e2e4");
         const Board afterE4 = boardAfter(START_FEN, {"e2e4"});
         for (int i = 0; i < 2; ++i) {
             const std::vector<std::string> w = words(last(s.go("go depth 4")));
             ASSERT_EQ(w.size(), 4u) << last(s.go("go depth 1"));
             EXPECT_TRUE(legalIn(w[1], afterE4)) << w[1];
             EXPECT_TRUE(legalIn(w[3], boardAfter(START_FEN, {"e2e4", w[1]}))) << w[3];
         }
     }},
    {"MateDistanceAcrossSearches", "a mate found one move on keeps its distance in the next search",
     [](Session& s, const std::string&) {
         s.send(std::string("position fen ") + MATE_IN_TWO + " moves a1a6");
         for (const Info& i : infos(s.go("go depth 6"))) EXPECT_EQ(i.score, "mate -1") << i.depth;
         s.send(std::string("position fen ") + MATE_IN_TWO);
         const std::vector<std::string> lines = s.go("go depth 5");
         const std::vector<Info> found = infos(lines);
         ASSERT_FALSE(found.empty());
         for (const Info& i : found) {
             if (i.score.rfind("mate", 0) == 0) {
                 EXPECT_EQ(i.score, "mate 2") << "depth " << i.depth;
             }
         }
         EXPECT_EQ(found.back().score, "mate 2");
         EXPECT_EQ(bestOf(lines), "a1a6");
         // No mate in one: "go mate 1" does not stop on the mate in two.
         s.send("go mate 1");
         std::this_thread::sleep_for(std::chrono::milliseconds(300));
         for (const std::string& l : s.sync()) EXPECT_FALSE(isBestmove(l)) << l;
         s.send("stop");
         EXPECT_EQ(bestOf(s.process->readUntil(isBestmove)), "a1a6");
     }},
    {"GameOf4001Plies", "a game of 4001 plies is played whole, and answered for the side to move",
     [](Session& s, const std::string&) {
         const char* cycle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
         std::string line = "position startpos moves";
         for (int i = 0; i < 4000; ++i) line += std::string(" ") + cycle[i % 4];
         s.send(line + " e2e4");
         EXPECT_EQ(s.sync(), std::vector<std::string>{});
         const Board blackToMove = boardAfter(START_FEN, {"e2e4"});
         for (int i = 0; i < 2; ++i) {
             const std::string best = bestOf(s.go("go depth 4"));
             EXPECT_TRUE(legalIn(best, blackToMove)) << best;
         }
         EXPECT_EQ(s.errors(), "");
     }},
    {"UciListsOptions", "every uci after the first line is answered with the options",
     [](Session& s, const std::string&) {
         ASSERT_EQ(s.greeting.size(), UCI_ANSWER.size() + 1);
         EXPECT_EQ(s.greeting[0], "");
         EXPECT_EQ(std::vector<std::string>(s.greeting.begin() + 1, s.greeting.end()), UCI_ANSWER);
         // The greeting has answered the first line, "uci"; each later one gets the whole answer.
         s.send("uci");
         s.send("isready");
         EXPECT_EQ(s.process->readLine(), std::optional<std::string>("readyok"));
         for (int i = 0; i < 2; ++i) {
             s.send("uci");
             EXPECT_EQ(s.process->readUntil([](const std::string& l) { return l == "uciok"; }), UCI_ANSWER);
         }
     }},
    {"EndOfInputDuringDepth10", "the end of input during go depth 10 answers a searched move",
     [](Session& s, const std::string&) {
         s.send("position startpos moves e2e4");
         s.send("go depth 10");
         s.process->closeInput();
         const std::vector<std::string> lines = s.process->readUntil(isBestmove);
         const std::vector<Info> found = infos(lines);
         ASSERT_FALSE(found.empty()) << last(lines);
         EXPECT_EQ(bestOf(lines), found.back().pv.at(0));
         EXPECT_EQ(s.process->waitExit(), std::optional<int>(0));
     }},
    {"StopRightAfterGo", "a stop right after go answers the first iteration's move",
     [](Session& s, const std::string&) {
         for (const char* go : {"go infinite", "go wtime 60000 btime 60000", "go ponder"}) {
             SCOPED_TRACE(go);
             s.send("position startpos moves d2d4");
             s.send(go);
             s.send("stop");
             const std::vector<std::string> lines = s.process->readUntil(isBestmove);
             const std::vector<Info> found = infos(lines);
             ASSERT_FALSE(found.empty()) << last(lines);
             EXPECT_EQ(bestOf(lines), found.back().pv.at(0));
             // The lines after the stop are the front end's: none is lost.
             EXPECT_EQ(s.sync(), std::vector<std::string>{});
         }
     }},
    {"SixtyFourThreadsOnTime",
     "64 threads answer go movetime 100 within 100 ms, or as promptly as one thread on a machine that makes "
     "even that late",
     [](Session& s, const std::string& dir) {
         if (sanitized()) GTEST_SKIP() << "timing under a sanitizer says nothing";
         // The same searches on one thread, in turn with those on 64: how late this machine, as
         // busy as it is now, makes an answer that no helper competes with.
         Session one(dir);
         s.send("setoption name Threads value 64");
         EXPECT_EQ(s.sync(), std::vector<std::string>{});
         EXPECT_EQ(one.sync(), std::vector<std::string>{});
         std::int64_t worst = 0;
         std::int64_t worstAlone = 0;
         for (int i = 0; i < 10; ++i) {
             for (Session* session : {&one, &s}) {
                 session->send(i % 2 == 0 ? "position startpos" : "position startpos moves e2e4 c7c5 g1f3");
                 EXPECT_EQ(session->sync(), std::vector<std::string>{});
                 const auto begin = std::chrono::steady_clock::now();
                 const std::vector<std::string> lines = session->go("go movetime 100");
                 std::int64_t& worstOf = session == &s ? worst : worstAlone;
                 worstOf = std::max(worstOf, millisSince(begin));
                 EXPECT_TRUE(isBestmove(last(lines))) << last(lines);
             }
         }
         // The Move Overhead (30 ms by default) is what the answer may come after the one thread's.
         EXPECT_LE(worst, std::max<std::int64_t>(100, worstAlone + 30)) << "one thread's worst: " << worstAlone << " ms";
     }},
    {"OptionNamesAndReports", "option names in any case; unknown names, values and commands on the error stream",
     [](Session& s, const std::string&) {
         s.send("setoption name multipv value 3");
         s.send("setoption name THREADS value 2");
         s.send("setoption name Nonsense value 3");
         s.send("setoption name Hash value lots");
         s.send("setoption name OwnBook value perhaps");
         s.send("bogus command");
         s.send("Isready");
         EXPECT_EQ(s.sync(), std::vector<std::string>{});
         EXPECT_EQ(s.errors(),
                   "Failure when parsing set option: there is no option \"Nonsense\"\n"
                   "Failure when parsing set option: \"lots\" is not a decimal integer\n"
                   "Failure when parsing set option: OwnBook takes true or false, not \"perhaps\"; read as false\n"
                   "Unknown command: \"bogus command\"\n"
                   "Unknown command: \"Isready\"\n");
         s.send("position startpos");
         std::array<int, 4> perPlace{};
         for (const Info& i : infos(s.go("go depth 3")))
             if (i.multipv >= 1 && i.multipv <= 3) ++perPlace[static_cast<std::size_t>(i.multipv)];
         EXPECT_EQ(perPlace[1], 3);
         EXPECT_EQ(perPlace[2], 3);
         EXPECT_EQ(perPlace[3], 3);
     }},
    {"MovetimeZero", "go movetime 0 answers at once with the first iteration's move",
     [](Session& s, const std::string&) {
         for (const char* position : {"position startpos", "position startpos moves e2e4 e7e5"}) {
             s.send(position);
             const auto begin = std::chrono::steady_clock::now();
             const std::vector<std::string> lines = s.go("go movetime 0");
             EXPECT_LT(millisSince(begin), 50);
             const std::vector<Info> found = infos(lines);
             ASSERT_EQ(found.size(), 1u) << last(lines);
             EXPECT_EQ(found[0].depth, 1);
             EXPECT_EQ(bestOf(lines), found[0].pv.at(0));
         }
     }},
    {"StrengthShowsItsLines", "a strength level shows the lines MultiPV asks for and plays one of them",
     [](Session& s, const std::string&) {
         s.send("setoption name UCI_LimitStrength value true");
         s.send("setoption name UCI_Elo value 1000");
         for (int multiPV : {1, 2}) {
             s.send("setoption name MultiPV value " + std::to_string(multiPV));
             for (int seed = 1; seed <= 12; ++seed) {
                 SCOPED_TRACE("MultiPV " + std::to_string(multiPV) + ", seed " + std::to_string(seed));
                 s.send("setoption name Skill Seed value " + std::to_string(seed));
                 s.send("position startpos moves e2e4 e7e5 g1f3");
                 const std::vector<std::string> lines = s.go("go depth 4");
                 const std::vector<Info> found = infos(lines);
                 ASSERT_FALSE(found.empty());
                 bool shown = false;
                 for (const Info& i : found) {
                     EXPECT_EQ(i.multipv, multiPV == 1 ? 0 : i.multipv);
                     EXPECT_LE(i.multipv, multiPV);
                     if (i.depth == found.back().depth && i.pv.at(0) == bestOf(lines)) shown = true;
                 }
                 EXPECT_TRUE(shown) << bestOf(lines);
             }
         }
     }},
    {"Chess960RightsReported", "castling rights only Chess960 reads are reported in standard chess",
     [](Session& s, const std::string&) {
         for (const char* fen : {CHESS960_FILES, CHESS960_KQKQ}) {
             SCOPED_TRACE(fen);
             const std::string before = s.errors(0);
             s.send(std::string("position fen ") + fen);
             EXPECT_EQ(s.sync(), std::vector<std::string>{});
             const std::string said = s.errors().substr(before.size());
             EXPECT_EQ(said.rfind("Warning: the castling rights \"", 0), 0u) << said;
             EXPECT_NE(said.find("UCI_Chess960 is off"), std::string::npos) << said;
         }
         // Standard rights, and the same Chess960 rights with the option on: nothing to say.
         const std::string before = s.errors(0);
         s.send(std::string("position fen ") + START_FEN);
         s.send("setoption name UCI_Chess960 value true");
         s.send(std::string("position fen ") + CHESS960_FILES);
         EXPECT_EQ(s.sync(), std::vector<std::string>{});
         EXPECT_EQ(s.errors(), before);
     }},
    {"HashRefusedOldTableStays", "a Hash the machine cannot give is refused and the old table stays",
     [](Session& s, const std::string&) {
         // The table of the first search is still there for the second: far fewer nodes.
         s.send("setoption name Hash value 64");
         s.send("position startpos moves e2e4");
         const std::vector<Info> first = infos(s.go("go depth 8"));
         s.send("setoption name Hash value 4096");
         EXPECT_EQ(s.sync(), std::vector<std::string>{});
         EXPECT_EQ(s.errors(), "Failure when parsing set option: Hash of 4096 megabytes cannot be allocated on this "
                               "machine; the table of 64 megabytes stays\n");
         const std::vector<Info> second = infos(s.go("go depth 8"));
         ASSERT_FALSE(first.empty());
         ASSERT_FALSE(second.empty());
         EXPECT_EQ(second.back().depth, 8);
         EXPECT_LT(second.back().nodes * 2, first.back().nodes);
         EXPECT_EQ(s.sync(), std::vector<std::string>{});
     },
     "ulimit -v 2000000"},
    {"BookFileOption", "the Book File option names the book, relative to the working directory",
     [](Session& s, const std::string& dir) {
         std::string data;
         appendRecord(data, START_POLYGLOT_KEY, BOOK_E2E4, 1);
         std::filesystem::create_directory(std::filesystem::path(dir) / "books");
         std::ofstream(std::filesystem::path(dir) / "books" / "my book.bin", std::ios::binary) << data;
         // No performance.bin here: a search.
         EXPECT_GE(infos(s.go("go depth 1")).size(), 1u);
         s.send("setoption name book file value books/my book.bin");
         s.send("position startpos");
         EXPECT_EQ(s.go("go wtime 60000 btime 60000"),
                   (std::vector<std::string>{"info string book move e2e4 weight 1 of 1", "bestmove e2e4"}));
         s.send("setoption name Book File value missing.bin");
         s.send("ucinewgame");
         s.send("position startpos");
         EXPECT_GE(infos(s.go("go depth 1")).size(), 1u);
         EXPECT_EQ(s.errors(), "");
     }},
};

// Shown by its name, not its bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.id; }

class ProtocolProgramTest : public ::testing::TestWithParam<Case> {};

TEST_P(ProtocolProgramTest, Session) {
    const Case& c = GetParam();
    SCOPED_TRACE(c.name);
    if (*c.shellPrefix != '\0' && sanitized()) GTEST_SKIP() << "a sanitizer needs more address space than a limit leaves";
    TempDir dir;
    Session s(dir.path, c.shellPrefix);
    ASSERT_EQ(last(s.greeting), "uciok");
    c.run(s, dir.path);
    if (s.process->waitExit(0).has_value()) return;
    s.send("quit");
    EXPECT_EQ(s.process->waitExit(), std::optional<int>(0));
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Corners, ProtocolProgramTest, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.id); });
