// Scripted UCI sessions against the built binary: the script is written to its standard input
// through a pipe kept open as long as the session needs, and the answers are compared as exact
// texts (info lines by their shape, since time, nps and the search itself vary).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Chess960Starts.h"
#include "EngineProcess.h"
#include "PolyglotRecord.h"
#include "UciAnswer.h"
#include "board/Board.h"
#include "board/Move.h"
#include "def/Text.h"
#include "main/Strength.h"
#include "main/Uci.h"
#include "main/UciMode.h"

namespace {

// The start-up greeting: an empty line, then the answer to "uci".
const std::vector<std::string> GREETING = [] {
    std::vector<std::string> lines = {""};
    lines.insert(lines.end(), UCI_ANSWER.begin(), UCI_ANSWER.end());
    return lines;
}();

const std::regex INFO_LINE(
    R"(info score (cp -?[0-9]+|mate -?[0-9]+) depth ([0-9]+) nodes [0-9]+ nps [0-9]+ time [0-9]+ pv( [a-h][1-8][a-h][1-8][qrbn]?)+ )");
const std::regex PROGRESS_LINE(R"(info (depth [0-9]+ )?currmove [a-h][1-8][a-h][1-8][qrbn]? currmovenumber [0-9]+)");
// The line after each iteration that hosts read the deepest ply and the table's fill from.
const std::regex EXTRAS_LINE(R"(info depth [0-9]+ seldepth [0-9]+ hashfull [0-9]+)");
const std::regex BOOK_LINE(R"(info string book move [a-h][1-8][a-h][1-8][qrbn]? weight [0-9]+ of [0-9]+)");
// Said once when OwnBook is on and the book file is not there (the tests' folders have none).
const std::regex MISSING_BOOK_LINE(R"(info string OwnBook is on, but there is no book file .*performance\.bin: every move is searched)");
const std::regex BESTMOVE_LINE(R"(bestmove ([a-h][1-8][a-h][1-8][qrbn]?|0000)( ponder [a-h][1-8][a-h][1-8][qrbn]?)?)");

const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char* const MATE_IN_ONE = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";  // a1a8 mates
const char* const MATED = "R5k1/5ppp/8/8/8/8/8/6K1 b - - 1 1";
const char* const BARE_KINGS = "8/8/8/8/8/8/8/K6k w - - 0 1";
const char* const STALEMATE = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1";

// The first and last lines read, or "" when none arrived.
std::string first(const std::vector<std::string>& lines) { return lines.empty() ? "" : lines.front(); }
std::string last(const std::vector<std::string>& lines) { return lines.empty() ? "" : lines.back(); }

bool isInfo(const std::string& line) { return line.rfind("info ", 0) == 0; }
bool isBestmove(const std::string& line) { return line.rfind("bestmove", 0) == 0; }

// The search depth of an info line of a completed iteration, or -1.
int infoDepth(const std::string& line) {
    std::smatch m;
    if (!std::regex_match(line, m, INFO_LINE)) return -1;
    return std::stoi(m[2]);
}

// Every line before the last is a well-formed info line; the last is a well-formed bestmove.
void expectSearchOutput(const std::vector<std::string>& lines) {
    ASSERT_FALSE(lines.empty());
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        EXPECT_TRUE(std::regex_match(lines[i], INFO_LINE) || std::regex_match(lines[i], PROGRESS_LINE) ||
                    std::regex_match(lines[i], EXTRAS_LINE) || std::regex_match(lines[i], BOOK_LINE) ||
                    std::regex_match(lines[i], MISSING_BOOK_LINE))
            << lines[i];
    EXPECT_TRUE(std::regex_match(last(lines), BESTMOVE_LINE)) << last(lines);
}

// The board after a position line, set up the way the engine sets its own.
Board boardAfter(const std::string& fen, const std::vector<std::string>& moves) {
    Board board;
    board.inputFen(fen);
    for (const std::string& m : moves) board.makeMove(Uci::receiveMove(m, board));
    return board;
}

// The move and the ponder move of a bestmove line are legal, the second after the first.
void expectLegalBestmove(const std::string& line, Board board) {
    const std::vector<std::string> words = Text::split(line);
    ASSERT_GE(words.size(), 2u) << line;
    const int move = Uci::receiveMove(words[1], board);
    ASSERT_NE(move, 0) << line << " in " << board.getFen();
    if (words.size() == 4) {
        board.makeMove(move);
        EXPECT_NE(Uci::receiveMove(words[3], board), 0) << line;
    }
}

constexpr int BOOK_E2E5 = 804;  // from e2 to e5: no legal move

class UciProgramTest : public ::testing::Test {
protected:
    void start(const std::vector<std::string>& args = {}, bool readGreeting = true) {
        engine = std::make_unique<EngineProcess>(VARNOLT_BINARY, args, dir.path);
        ASSERT_TRUE(engine->started());
        if (!readGreeting) return;
        for (const std::string& expected : GREETING) {
            const std::optional<std::string> line = engine->readLine();
            ASSERT_TRUE(line.has_value()) << "greeting cut short before: " << expected;
            EXPECT_EQ(*line, expected);
        }
    }

    // The lines printed before "readyok" answers an "isready" sent now.
    std::vector<std::string> sync() {
        engine->send("isready");
        std::vector<std::string> lines = engine->readUntil([](const std::string& l) { return l == "readyok"; });
        EXPECT_FALSE(lines.empty());
        if (!lines.empty()) {
            EXPECT_EQ(last(lines), "readyok");
            lines.pop_back();
        }
        return lines;
    }

    std::vector<std::string> goUntilBestmove(const std::string& go, int timeoutMs = 30000) {
        engine->send(go);
        std::vector<std::string> lines = engine->readUntilPrefix("bestmove", timeoutMs);
        expectSearchOutput(lines);
        return lines;
    }

    // A book answer: the line naming the move and its weight, then the move, with no search.
    void expectBookMove(const std::string& move, int weight, int total) {
        EXPECT_EQ(engine->readLine(), std::optional<std::string>("info string book move " + move + " weight " +
                                                                   std::to_string(weight) + " of " +
                                                                   std::to_string(total)));
        EXPECT_EQ(engine->readLine(), std::optional<std::string>("bestmove " + move));
    }

    void quit() {
        engine->send("quit");
        EXPECT_EQ(engine->waitExit(), std::optional<int>(0));
    }

    void writeBook(const std::string& data) {
        std::ofstream out(std::filesystem::path(dir.path) / "performance.bin", std::ios::binary);
        out << data;
    }

    TempDir dir;
    std::unique_ptr<EngineProcess> engine;
};

}  // namespace

// The greeting comes before any input, whatever words the command line carries. A word the
// program does not know is named on the error stream, once, and changes nothing else.
TEST_F(UciProgramTest, GreetingBeforeAnyInput) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{}, ""}, {{"-debug"}, ""}, {{"uci"}, "uci"}, {{"bogus", "-debug"}, "bogus"}};
    for (const auto& [args, unknown] : cases) {
        SCOPED_TRACE(args.empty() ? "(no words)" : args[0]);
        start(args);
        EXPECT_EQ(engine->pendingOutput(200), "");
        const std::string err = engine->errorText(0);
        if (unknown.empty()) {
            EXPECT_EQ(err, "");
        } else {
            EXPECT_NE(err.find("\"" + unknown + "\""), std::string::npos) << err;
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        }
        quit();
    }
}

// "-test" runs the depth-10 speed test to its end before the chosen front end starts; it takes
// minutes, so it runs only with VARNOLT_SLOW=1.
TEST_F(UciProgramTest, SpeedTestWordBeforeEitherFrontEnd) {
    const char* slow = std::getenv("VARNOLT_SLOW");
    if (slow == nullptr || std::string(slow) != "1") GTEST_SKIP() << "the speed test runs with VARNOLT_SLOW=1";
    const std::vector<std::vector<std::string>> argLists = {{"-test", "-console"}, {"-console", "-test"}, {"-test"}};
    for (const auto& args : argLists) {
        SCOPED_TRACE(args.size() == 1 ? "-test" : args[0] + " " + args[1]);
        start(args, false);
        const bool console = args.size() == 2;
        const std::string frontEnd = console ? "Welcome to Varnolt v1.0 JA. Type 'help' for commands." : "uciok";
        const std::vector<std::string> lines =
            engine->readUntil([&](const std::string& l) { return l == frontEnd; }, 30 * 60 * 1000);
        ASSERT_EQ(last(lines), frontEnd);
        // The speed test's own lines came first.
        EXPECT_GT(lines.size(), console ? 2u : GREETING.size());
        quit();
    }
}

TEST_F(UciProgramTest, ConsoleUciSwitchesForGood) {
    const std::vector<std::vector<std::string>> argLists = {{"-console", "-debug"}, {"-debug", "-console"}};
    for (const auto& args : argLists) {
        SCOPED_TRACE(args[0]);
        start(args, false);
        EXPECT_EQ(engine->readLine(), std::optional<std::string>(""));
        EXPECT_EQ(engine->readLine(), std::optional<std::string>("Welcome to Varnolt v1.0 JA. Type 'help' for commands."));
        engine->send("uci");
        // The prompt has no line break: the empty first greeting line ends it.
        EXPECT_EQ(engine->readLine(), std::optional<std::string>(""));
        EXPECT_EQ(engine->readLine(), std::optional<std::string>("->"));
        for (std::size_t i = 1; i < GREETING.size(); ++i) EXPECT_EQ(engine->readLine(), std::optional<std::string>(GREETING[i]));
        // Console commands are no longer understood; UCI ones are.
        engine->send("help");
        engine->send("board");
        EXPECT_EQ(sync(), std::vector<std::string>{});
        quit();
    }
}

TEST_F(UciProgramTest, IdleCommands) {
    start();
    // The greeting has answered a first "uci"; every later one is answered with the id lines,
    // every option and "uciok", as at start.
    engine->send("uci");
    EXPECT_EQ(sync(), std::vector<std::string>{});
    for (int i = 0; i < 2; ++i) {
        engine->send("uci");
        for (std::size_t k = 1; k < GREETING.size(); ++k)
            EXPECT_EQ(engine->readLine(), std::optional<std::string>(GREETING[k]));
    }
    // Nothing on standard output for any of these. Commands of the protocol with nothing to do
    // (idle stop and ponderhit, debug, register) and blank lines pass silently; anything else is
    // named on the error stream, one line each.
    const char* silent[] = {"stop", "ponderhit", "debug on", "register later", ""};
    const char* unknown[] = {"Uci", "ISREADY", "is ready", "Quit", "xboard"};
    for (const char* line : silent) engine->send(line);
    for (const char* line : unknown) engine->send(line);
    EXPECT_EQ(sync(), std::vector<std::string>{});
    std::string expected;
    for (const char* line : unknown) expected += std::string("Unknown command: \"") + line + "\"\n";
    EXPECT_EQ(engine->errorText(), expected);
    quit();
}

TEST_F(UciProgramTest, SetOptionFailuresGoToStandardError) {
    start();
    const char* failing[] = {
        "setoption name Hash value abc",       "setoption name Hash value 0",
        "setoption name Hash value 65537",     "setoption name EvalHash value 33",
        "setoption name PawnHash value -1",    "setoption name Hash value 99999999999",
        "setoption name EvalHash value 0x10",
        // A value of more words than the option takes, none, an unknown name, a check value
        // that is neither true nor false (read as false), no name at all.
        "setoption name Hash value 64 x",      "setoption name Hash",
        "setoption name Style value abc",      "setoption name Ponder value maybe",
        "setoption Hash",
    };
    for (const char* line : failing) engine->send(line);
    engine->send("setoption name Hash value 1");
    EXPECT_EQ(sync(), std::vector<std::string>{});
    const std::vector<std::string> errors = Text::split(engine->errorText(), '\n');
    ASSERT_EQ(errors.size(), std::size(failing));
    EXPECT_EQ(errors[0], "Failure when parsing set option: \"abc\" is not a decimal integer");
    EXPECT_EQ(errors[1], "Failure when parsing set option: Hash must be between 1 and 65536 megabytes");
    EXPECT_EQ(errors[9], "Failure when parsing set option: there is no option \"Style\"");
    for (const std::string& e : errors) {
        EXPECT_EQ(e.rfind("Failure when parsing set option: ", 0), 0u) << e;
        EXPECT_GT(e.size(), std::string("Failure when parsing set option: ").size()) << e;
    }
    // The engine still searches with what it has.
    expectLegalBestmove(last(goUntilBestmove("go depth 2")), boardAfter(START_FEN, {}));
    quit();
}

// What the options do, as the answers show it: Ponder puts the expected reply on the bestmove
// line only when it reads as true in any case; sizes within range are taken silently.
TEST_F(UciProgramTest, OptionsSeenInAnswers) {
    start();
    struct Step {
        const char* option;
        bool ponderMove;
    };
    const Step steps[] = {
        {"setoption name Ponder value TRUE", true},  {"setoption name Ponder value yes", false},
        {"setoption name Ponder value tRuE", true},  {"setoption name Ponder value true x", true},
        {"setoption name Ponder value false", false}, {"setoption name Hash value 64", false},
        {"setoption name EvalHash value 1", false},  {"setoption name PawnHash value 32", false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.option);
        engine->send(step.option);
        engine->send("position startpos moves e2e4");
        const std::string best = last(goUntilBestmove("go depth 4"));
        EXPECT_EQ(Text::split(best).size(), step.ponderMove ? 4u : 2u) << best;
        expectLegalBestmove(best, boardAfter(START_FEN, {"e2e4"}));
    }
    // The two values Ponder cannot take were said on the error stream.
    EXPECT_EQ(engine->errorText(0),
              "Failure when parsing set option: Ponder takes true or false, not \"yes\"; read as false\n"
              "Failure when parsing set option: Ponder takes one word, not \"true x\"\n");
    quit();
}

// A FEN of four fields (six words) is read with the counters as they were.
TEST_F(UciProgramTest, PositionFenOfFourFields) {
    start();
    engine->send("position fen 8/8/8/8/8/8/8/K6k w - -");
    const std::vector<std::string> lines = goUntilBestmove("go depth 2");
    ASSERT_GE(lines.size(), 2u);
    expectLegalBestmove(last(lines), boardAfter("8/8/8/8/8/8/8/K6k w - - 0 1", {}));
    EXPECT_EQ(engine->errorText(0), "");
    quit();
}

TEST_F(UciProgramTest, PositionErrors) {
    start();
    engine->send("position startpos moves e2e5");
    EXPECT_EQ(engine->readLine(), std::optional<std::string>("Error in position string. Move e2e5 could not be found."));
    engine->send("position fen x");
    EXPECT_EQ(engine->readLine(), std::optional<std::string>("Error: position fen command faulty"));
    // A FEN the board refuses: reported on standard error, the board stays at the start and the
    // line's moves apply to it (a1a2 cannot, e2e4 can).
    engine->send("position startpos");
    engine->send("position fen 8/8/8/8/8/8/8/K6k w - - zero 1 moves a1a2 e2e4");
    EXPECT_EQ(engine->readLine(), std::optional<std::string>("Error in position string. Move a1a2 could not be found."));
    EXPECT_EQ(sync(), std::vector<std::string>{});
    const std::string err = engine->errorText();
    EXPECT_EQ(err.rfind("Error: position fen not read: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    const std::vector<std::string> out = goUntilBestmove("go depth 2");
    expectLegalBestmove(last(out), boardAfter(START_FEN, {"e2e4"}));
    quit();
}

TEST_F(UciProgramTest, PositionLongerThanTheHistory) {
    start();
    const char* cycle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    std::string line = "position startpos moves";
    for (int i = 0; i < Board::HISTORY_SIZE + 10; ++i) line += std::string(" ") + cycle[i % 4];
    engine->send(line);
    EXPECT_EQ(sync(), std::vector<std::string>{});
    // Every move is played: the side to move is the one after all of them.
    EXPECT_EQ(engine->errorText(), "");
    const int played = Board::HISTORY_SIZE + 10;
    std::vector<std::string> moves(cycle, cycle + played % 4);
    for (int i = 0; i < 2; ++i) expectLegalBestmove(last(goUntilBestmove("go depth 3")), boardAfter(START_FEN, moves));
    EXPECT_EQ(engine->errorText(0), "");
    quit();
}

TEST_F(UciProgramTest, IsReadyDuringTimedSearch) {
    start();
    engine->send("go movetime 3000");
    std::vector<std::string> lines = engine->readUntil(isInfo);
    ASSERT_FALSE(lines.empty());
    ASSERT_TRUE(isInfo(last(lines))) << last(lines);
    engine->send("isready");
    lines = engine->readUntil([](const std::string& l) { return l == "readyok" || isBestmove(l); });
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(last(lines), "readyok");
    expectSearchOutput(engine->readUntilPrefix("bestmove"));
    quit();
}

TEST_F(UciProgramTest, QuitDuringSearch) {
    start();
    engine->send("go infinite");
    ASSERT_TRUE(isInfo(last(engine->readUntil(isInfo))));
    engine->send("quit");
    EXPECT_EQ(engine->waitExit(), std::optional<int>(0));
}

TEST_F(UciProgramTest, InfiniteRunsUntilStop) {
    start();
    engine->send("go infinite");
    ASSERT_TRUE(isInfo(last(engine->readUntil(isInfo))));
    for (const std::string& l : sync()) EXPECT_TRUE(isInfo(l)) << l;
    engine->send("stop");
    std::vector<std::string> lines = engine->readUntilPrefix("bestmove");
    expectSearchOutput(lines);
    expectLegalBestmove(last(lines), boardAfter(START_FEN, {}));
    quit();
}

// An infinite search that ends on its own (at a depth limit on the same line, at the last depth,
// or at a mate) holds its bestmove until "stop".
TEST_F(UciProgramTest, InfiniteSearchEndedEarlyHoldsBestmove) {
    start();
    engine->send("position startpos");
    engine->send("go infinite depth 2");
    std::vector<std::string> lines = engine->readUntil([](const std::string& l) { return infoDepth(l) == 2; });
    ASSERT_EQ(infoDepth(last(lines)), 2);
    engine->send("ponderhit");  // not the word an infinite search waits for
    for (const std::string& l : sync()) ADD_FAILURE() << "while held: " << l;
    engine->send("stop");
    lines = engine->readUntilPrefix("bestmove");
    ASSERT_EQ(lines.size(), 1u) << first(lines);
    expectLegalBestmove(last(lines), boardAfter(START_FEN, {}));

    // The last depth.
    engine->send("ucinewgame");
    engine->send(std::string("position fen ") + BARE_KINGS);
    engine->send("go infinite");
    lines = engine->readUntil([](const std::string& l) { return infoDepth(l) == 64; });
    ASSERT_EQ(infoDepth(last(lines)), 64);
    for (const std::string& l : sync()) ADD_FAILURE() << "while held: " << l;
    engine->send("stop");
    lines = engine->readUntilPrefix("bestmove");
    ASSERT_EQ(lines.size(), 1u) << first(lines);
    expectLegalBestmove(last(lines), boardAfter(BARE_KINGS, {}));

    // A mate ends it too.
    engine->send(std::string("position fen ") + MATE_IN_ONE);
    engine->send("go infinite");
    lines = engine->readUntil([](const std::string& l) { return l.rfind("info score mate 1 ", 0) == 0; });
    ASSERT_EQ(last(lines).rfind("info score mate 1 ", 0), 0u) << last(lines);
    for (const std::string& l : sync()) ADD_FAILURE() << "while held: " << l;
    engine->send("stop");
    EXPECT_EQ(engine->readLine(), std::optional<std::string>("bestmove a1a8"));
    quit();
}

TEST_F(UciProgramTest, PonderThenPonderhit) {
    start();
    engine->send("setoption name Ponder value true");
    engine->send("position startpos moves e2e4 e7e5");
    // Hosts put "ponder" first.
    engine->send("go ponder wtime 2000 btime 2000");
    std::vector<std::string> lines = engine->readUntil(isInfo);
    ASSERT_TRUE(isInfo(last(lines)));
    for (const std::string& l : sync()) EXPECT_TRUE(isInfo(l)) << l;  // still pondering
    engine->send("ponderhit");
    lines = engine->readUntilPrefix("bestmove");
    expectSearchOutput(lines);
    expectLegalBestmove(last(lines),
                        boardAfter(START_FEN, {"e2e4", "e7e5"}));
    quit();
}

TEST_F(UciProgramTest, PonderThenStop) {
    const char* goLines[] = {"go wtime 60000 btime 60000 ponder", "go ponder wtime 60000 btime 60000", "go ponder"};
    for (const char* go : goLines) {
        SCOPED_TRACE(go);
        start();
        engine->send("position startpos moves d2d4");
        engine->send(go);
        ASSERT_TRUE(isInfo(last(engine->readUntil(isInfo))));
        // A pondering search ignores its clock: past the budget of the clock given it still runs.
        std::this_thread::sleep_for(std::chrono::milliseconds(1700));
        for (const std::string& l : sync()) EXPECT_TRUE(isInfo(l)) << l;
        engine->send("stop");
        std::vector<std::string> lines = engine->readUntilPrefix("bestmove");
        expectSearchOutput(lines);
        expectLegalBestmove(last(lines), boardAfter(START_FEN, {"d2d4"}));
        // Ponder is off: no ponder move.
        EXPECT_EQ(Text::split(last(lines)).size(), 2u) << last(lines);
        quit();
    }
}

// A pondering search ends on its own only at the last depth (bare kings get there in moments);
// then it holds its bestmove until the host's "ponderhit" or "stop", and prints it at once then.
TEST_F(UciProgramTest, PonderSearchEndedEarlyHoldsBestmove) {
    for (const char* release : {"ponderhit", "stop"}) {
        SCOPED_TRACE(release);
        start();
        engine->send("setoption name Ponder value true");
        engine->send(std::string("position fen ") + BARE_KINGS);
        engine->send("go ponder wtime 60000 btime 60000");
        std::vector<std::string> lines = engine->readUntil([](const std::string& l) { return infoDepth(l) == 64; });
        ASSERT_EQ(infoDepth(last(lines)), 64);
        for (const std::string& l : sync()) ADD_FAILURE() << "while held: " << l;
        engine->send(release);
        lines = engine->readUntilPrefix("bestmove");
        ASSERT_EQ(lines.size(), 1u) << first(lines);
        EXPECT_TRUE(std::regex_match(last(lines), BESTMOVE_LINE)) << last(lines);
        EXPECT_EQ(Text::split(last(lines)).size(), 4u) << "a long line has a reply: " << last(lines);
        expectLegalBestmove(last(lines), boardAfter(BARE_KINGS, {}));
        quit();
    }
}

TEST_F(UciProgramTest, EndOfInput) {
    // Idle: the program ends with status 0 and says nothing.
    start();
    engine->closeInput();
    EXPECT_EQ(engine->waitExit(), std::optional<int>(0));
    EXPECT_EQ(engine->pendingOutput(), "");

    // Holding a result: end of input is a stop, then the end.
    start();
    engine->send("position startpos");
    engine->send("go infinite depth 1");
    ASSERT_EQ(infoDepth(last(engine->readUntil([](const std::string& l) { return infoDepth(l) >= 0; }))), 1);
    engine->closeInput();
    const std::optional<std::string> line = engine->readLine();
    ASSERT_TRUE(line.has_value());
    EXPECT_TRUE(std::regex_match(*line, BESTMOVE_LINE)) << *line;
    EXPECT_EQ(engine->waitExit(), std::optional<int>(0));

    // During a search: it stops, answers, and the program ends.
    start();
    engine->send("go wtime 600000 btime 600000");
    ASSERT_TRUE(isInfo(last(engine->readUntil(isInfo))));
    engine->closeInput();
    const std::vector<std::string> lines = engine->readUntilPrefix("bestmove");
    expectSearchOutput(lines);
    EXPECT_EQ(engine->waitExit(), std::optional<int>(0));
}

TEST_F(UciProgramTest, NoLegalMoveAnswersNullMove) {
    start();
    for (const char* fen : {MATED, STALEMATE}) {
        SCOPED_TRACE(fen);
        engine->send(std::string("position fen ") + fen);
        // The position's score first, as the search's last report: mated or stalemate.
        const std::string score = fen == MATED ? "info depth 0 score mate 0" : "info depth 0 score cp 0";
        for (const char* go : {"go depth 3", "go wtime 1000 btime 1000", "go movetime 100", "go nodes 100", "go mate 2"}) {
            engine->send(go);
            EXPECT_EQ(engine->readLine(), std::optional<std::string>(score)) << go;
            EXPECT_EQ(engine->readLine(), std::optional<std::string>("bestmove 0000")) << go;
        }
        engine->send("ucinewgame");
        // An analysis sees the score at once; the answer waits for "stop".
        engine->send("go infinite");
        EXPECT_EQ(sync(), std::vector<std::string>{score});
        engine->send("stop");
        EXPECT_EQ(engine->readLine(), std::optional<std::string>("bestmove 0000"));
    }
    quit();
}

TEST_F(UciProgramTest, ShortGoLines) {
    start();
    const Board start = boardAfter(START_FEN, {});
    for (const char* go : {"go", "go wtime 5", "go depth", "go movetime", "go ", "go wtime", "gox"}) {
        SCOPED_TRACE(go);
        engine->send("position startpos");
        expectLegalBestmove(last(goUntilBestmove(go)), start);
    }
    engine->send("position startpos");
    engine->send("go ponder");
    ASSERT_TRUE(isInfo(last(engine->readUntil(isInfo))));
    engine->send("stop");
    expectLegalBestmove(last(engine->readUntilPrefix("bestmove")), start);
    EXPECT_EQ(engine->errorText(0), "");
    quit();
}

// Under "debug on" each "go" first says what it decided: the time by which its answer is out when
// the clock ends the search ("none" when it does not) and its limits. Each search is stopped once
// the line is read.
TEST_F(UciProgramTest, DebugOnReportsEachGoDecision) {
    struct Case {
        int overhead;      // the Move Overhead option
        bool blackToMove;  // after 1.e4, so that the black clock counts
        const char* go;
        std::string report;
    };
    const std::string none = " depth 0 nodes 0 mate 0 movetime 0 ponder 0 infinite 0";
    const std::string level = std::to_string(Strength::nodesFor(Strength::ELO_DEFAULT));
    const Case cases[] = {
        {30, false, "go wtime 60000 btime 60000", "budget 1500" + none},
        {30, true, "go wtime 60000 btime 30000 winc 1000 binc 2000", "budget 2750" + none},
        {30, false, "go wtime 1000 btime 1000", "budget 25" + none},
        {30, false, "go wtime 300 btime 300 winc 1000", "budget 100" + none},    // the formula's floor
        {30, false, "go wtime 100 btime 100 winc 1000", "budget 70" + none},     // the clock less the overhead
        {30, false, "go wtime -1000 btime 1000", "budget 0" + none},
        {30, false, "go wtime 10000 btime 10000 movestogo 1", "budget 5000" + none},
        {30, false, "go movetime 100", "budget 70 depth 0 nodes 0 mate 0 movetime 100 ponder 0 infinite 0"},
        {30, false, "go movetime 20", "budget 0 depth 0 nodes 0 mate 0 movetime 20 ponder 0 infinite 0"},
        {0, false, "go movetime 100", "budget 100 depth 0 nodes 0 mate 0 movetime 100 ponder 0 infinite 0"},
        {0, false, "go wtime 100 btime 100 winc 1000", "budget 100" + none},
        {30, false, "go depth 5", "budget none depth 5 nodes 0 mate 0 movetime 0 ponder 0 infinite 0"},
        {30, false, "go depth 5 wtime 60000 btime 60000",
         "budget 1500 depth 5 nodes 0 mate 0 movetime 0 ponder 0 infinite 0"},
        {30, false, "go nodes 5000", "budget none depth 0 nodes 5000 mate 0 movetime 0 ponder 0 infinite 0"},
        {30, false, "go mate 2", "budget none depth 0 nodes 0 mate 2 movetime 0 ponder 0 infinite 0"},
        {30, false, "go movetime 500 nodes 100 searchmoves e2e4",
         "budget 470 depth 0 nodes 100 mate 0 movetime 500 ponder 0 infinite 0"},
        // No clock of the side to move, or no go line at all: the short default search.
        {30, false, "go", "budget 100" + none},
        {30, false, "gox", "budget 100" + none},
        {30, false, "go wtime x btime 1000", "budget 100" + none},
        {30, true, "go wtime 1000", "budget 100" + none},
        {30, false, "go infinite", "budget 2499750 depth 0 nodes 0 mate 0 movetime 0 ponder 0 infinite 1"},
        {30, false, "go infinite depth 3", "budget none depth 3 nodes 0 mate 0 movetime 0 ponder 0 infinite 1"},
        {30, false, "go ponder wtime 2000 btime 2000",
         "budget 50 depth 0 nodes 0 mate 0 movetime 0 ponder 1 infinite 0"},
        {30, false, "go ponder", "budget 100 depth 0 nodes 0 mate 0 movetime 0 ponder 1 infinite 0"},
    };
    start();
    engine->send("debug on");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.go);
        engine->send("setoption name Move Overhead value " + std::to_string(c.overhead));
        engine->send(c.blackToMove ? "position startpos moves e2e4" : "position startpos");
        engine->send(c.go);
        EXPECT_EQ(engine->readLine(), std::optional<std::string>("info string go " + c.report));
        engine->send("stop");
        expectSearchOutput(engine->readUntilPrefix("bestmove"));
    }
    // A strength level's node budget is the search's.
    engine->send("setoption name UCI_LimitStrength value true");
    engine->send("go depth 3");
    EXPECT_EQ(engine->readLine(), std::optional<std::string>("info string go budget none depth 3 nodes " + level +
                                                               " mate 0 movetime 0 ponder 0 infinite 0"));
    EXPECT_TRUE(std::regex_match(last(engine->readUntilPrefix("bestmove")), BESTMOVE_LINE));
    EXPECT_EQ(engine->errorText(0), "");
    quit();
}

// Without "debug on", or after "debug off", a "go" prints what it always did: only the exact line
// switches the report on.
TEST_F(UciProgramTest, GoReportsNothingWithoutDebugOn) {
    start();
    const std::vector<std::vector<std::string>> befores = {
        {}, {"debug"}, {"Debug on"}, {"debugon"}, {"debug on x"}, {"debug off"},
        {"debug on", "debug off"}, {"debug on", "ucinewgame", "debug off"}, {"debug on", " debug\toff "}};
    for (const auto& before : befores) {
        SCOPED_TRACE(before.empty() ? "(none)" : before.front());
        for (const std::string& line : before) engine->send(line);
        EXPECT_EQ(sync(), std::vector<std::string>{});
        engine->send("position startpos");
        for (const char* go : {"go depth 2", "go movetime 50"}) {
            const std::vector<std::string> lines = goUntilBestmove(go);
            for (const std::string& l : lines) {
                if (!std::regex_match(l, MISSING_BOOK_LINE)) {
                    EXPECT_EQ(l.rfind("info string", 0), std::string::npos) << l;
                }
            }
        }
    }
    quit();
}

TEST_F(UciProgramTest, BookMovesFirst) {
    std::string data;
    appendRecord(data, START_POLYGLOT_KEY, BOOK_E2E4, 1);
    writeBook(data);
    start();
    engine->send("setoption name Ponder value true");
    // The book answers only a move of a game: analysis, a depth, nodes or a mate search, and the
    // moves to search, are searched.
    for (const char* go : {"go infinite", "go depth 1", "go nodes 500", "go mate 1 depth 3", "go movetime 50 searchmoves d2d4",
                           "go wtime 60000 btime 60000 depth 1"}) {
        SCOPED_TRACE(go);
        engine->send(go);
        if (std::string(go) == "go infinite") {
            EXPECT_TRUE(isInfo(last(engine->readUntil(isInfo))));
            engine->send("stop");
        }
        const std::vector<std::string> searched = engine->readUntilPrefix("bestmove");
        expectSearchOutput(searched);
        for (const std::string& l : searched) EXPECT_FALSE(std::regex_match(l, BOOK_LINE)) << l;
    }
    // A book move: at once, no search output, no ponder move; the board stays as it was, so the
    // book answers the same position again.
    engine->send("go wtime 60000 btime 60000");
    expectBookMove("e2e4", 1, 1);
    engine->send("go wtime 60000 btime 60000");
    expectBookMove("e2e4", 1, 1);
    engine->send("position startpos moves e2e4");
    std::vector<std::string> lines = goUntilBestmove("go movetime 50");
    EXPECT_GE(lines.size(), 2u);
    expectLegalBestmove(last(lines), boardAfter(START_FEN, {"e2e4"}));
    // The book missed once: it is not asked again, not even in a position it knows.
    engine->send("position startpos");
    EXPECT_GE(goUntilBestmove("go movetime 50").size(), 2u);
    // Until OwnBook or ucinewgame turn it on again.
    engine->send("setoption name OwnBook value TRUE");
    engine->send("position startpos");
    engine->send("go movetime 50");
    expectBookMove("e2e4", 1, 1);
    engine->send("setoption name OwnBook value false");
    engine->send("position startpos");
    EXPECT_GE(goUntilBestmove("go movetime 50").size(), 2u);
    engine->send("ucinewgame");  // OwnBook is off: the book stays unused
    engine->send("position startpos");
    EXPECT_GE(goUntilBestmove("go movetime 50").size(), 2u);
    engine->send("setoption name OwnBook value true");
    engine->send("position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");  // a FEN turns it off
    EXPECT_GE(goUntilBestmove("go movetime 50").size(), 2u);
    engine->send("ucinewgame");
    engine->send("position startpos");
    engine->send("go movetime 50");
    expectBookMove("e2e4", 1, 1);
    quit();
}

// While the host owns the search (pondering or infinite), a book answer waits for its word too.
TEST_F(UciProgramTest, BookMoveHeldWhilePondering) {
    std::string data;
    appendRecord(data, START_POLYGLOT_KEY, BOOK_E2E4, 1);
    writeBook(data);
    start();
    engine->send("go ponder wtime 60000 btime 60000");
    for (const std::string& l : sync()) ADD_FAILURE() << "while held: " << l;
    engine->send("ponderhit");
    expectBookMove("e2e4", 1, 1);
    quit();
}

TEST_F(UciProgramTest, BookMoveNotLegalIsSearchedOver) {
    std::string data;
    appendRecord(data, START_POLYGLOT_KEY, BOOK_E2E5, 1);
    writeBook(data);
    start();
    const std::vector<std::string> lines = goUntilBestmove("go depth 2");
    EXPECT_GE(lines.size(), 2u);
    expectLegalBestmove(last(lines), boardAfter(START_FEN, {}));
    quit();
}

namespace {

// One game through the adapter on a clock: ten moves of Varnolt's as White, each replayed on a
// Board, against legal replies picked by a fixed rule.
void playAdapterGame(const std::string& adapter, bool pondering) {
    TempDir dir;
    const std::string ini = (std::filesystem::path(dir.path) / "varnolt.ini").string();
    {
        std::ofstream out(ini);
        out << "[PolyGlot]\n"
            << "EngineCommand = " << std::filesystem::absolute(VARNOLT_BINARY).string() << "\n"
            << "EngineDir = " << dir.path << "\n"
            << "Book = false\n"
            << "Log = true\n"
            << "LogFile = " << (std::filesystem::path(dir.path) / "adapter.log").string() << "\n"
            << "[Engine]\n"
            << "Hash = 8\n";
    }
    EngineProcess host(adapter, {ini}, dir.path);
    ASSERT_TRUE(host.started());
    host.send("xboard");
    host.send("protover 2");
    ASSERT_EQ(last(host.readUntil([](const std::string& l) { return l == "feature done=1"; })), "feature done=1");
    host.send("new");
    host.send(pondering ? "hard" : "easy");
    host.send("level 0 1 0");
    host.send("time 1000");
    host.send("otim 1000");
    host.send("go");

    Board board;
    board.setupStart();
    int engineClock = 1000;  // centiseconds
    const int ENGINE_MOVES = 10;
    for (int n = 0; n < ENGINE_MOVES; ++n) {
        SCOPED_TRACE("engine move " + std::to_string(n + 1) + " in " + board.getFen());
        const std::vector<std::string> lines = host.readUntil(
            [](const std::string& l) { return l.rfind("move ", 0) == 0 || l.find("1-0") == 0 || l.find("0-1") == 0 ||
                                              l.find("1/2-1/2") == 0; },
            30000);
        const std::string line = last(lines);
        ASSERT_EQ(line.rfind("move ", 0), 0u) << "no move from the host, last line: " << line;
        const int move = Uci::receiveMove(line.substr(5), board);
        ASSERT_NE(move, 0) << "illegal move " << line;
        board.makeMove(move);
        // The reply: a legal move picked by a fixed rule; stop when the game is over.
        std::array<Move, 256> moves;
        const int count = board.gen_allLegalMoves(moves.data(), 0);
        if (count == 0) break;
        const int reply = moves[(n * 7 + 3) % count].move;
        board.makeMove(reply);
        if (board.gen_allLegalMoves(moves.data(), 0) == 0) break;
        engineClock -= 50;
        host.send("time " + std::to_string(engineClock));
        host.send("otim 1000");
        host.send("usermove " + Move::inputNotation(reply));
    }
    host.send("ping 7");
    EXPECT_EQ(last(host.readUntil([](const std::string& l) { return l == "pong 7"; })), "pong 7");
    host.send("quit");
    EXPECT_EQ(host.waitExit(), std::optional<int>(0));

    // The adapter's log shows what it asked of Varnolt: in hard mode pondering searches, ended by
    // "stop" or "ponderhit", each answered by one bestmove.
    std::ifstream log(std::filesystem::path(dir.path) / "adapter.log");
    int goes = 0, ponders = 0, bestmoves = 0;
    for (std::string line; std::getline(log, line);) {
        if (line.find("Adapter->Engine: go ") != std::string::npos) {
            ++goes;
            if (line.find(" ponder") != std::string::npos) ++ponders;
        }
        if (line.find("Engine->Adapter: bestmove ") != std::string::npos) ++bestmoves;
    }
    EXPECT_GE(goes, 5);
    // The last search may still run when the adapter quits.
    EXPECT_LE(bestmoves, goes);
    EXPECT_GE(bestmoves, goes - 1);
    if (pondering) {
        EXPECT_GT(ponders, 0);
    } else {
        EXPECT_EQ(ponders, 0);
    }
}

}  // namespace

// A real host: the xboard-to-UCI adapter starts Varnolt from an ini file and plays a game with a
// clock against moves chosen here; every move Varnolt sends is replayed on a Board. With "hard"
// the adapter has Varnolt ponder on the reply it expects and stops it when another comes.
TEST(UciHostTest, XboardAdapterPlaysLegalMoves) {
    const std::string adapter = "/usr/games/polyglot";
    if (access(adapter.c_str(), X_OK) != 0) GTEST_SKIP() << adapter << " is not installed (Debian package polyglot)";
    for (const bool pondering : {false, true}) {
        SCOPED_TRACE(pondering ? "hard" : "easy");
        playAdapterGame(adapter, pondering);
    }
}

// ---------------------------------------------------------------------------------------------
// Chess960

namespace {

const char* const ORACLE = "/usr/games/stockfish";
// g1h1 is the one mate: the king stays, the rook comes to f1.
const char* const CASTLING_MATES = "5k2/8/3P2Q1/8/8/8/7P/6KR w K - 0 1";

// The board after a position line in Chess960.
Board boardAfter960(const std::string& fen, const std::vector<std::string>& moves) {
    Board board;
    board.setChess960(true);
    board.inputFen(fen);
    for (const std::string& m : moves) board.makeMove(Uci::receiveMove(m, board));
    return board;
}

}  // namespace

TEST_F(UciProgramTest, Chess960CastlingIsTheKingTakingItsRook) {
    start();
    engine->send("setoption name UCI_Chess960 value true");
    engine->send(std::string("position fen ") + CASTLING_MATES);
    std::vector<std::string> lines = goUntilBestmove("go depth 3");
    EXPECT_EQ(last(lines), "bestmove g1h1");
    bool shown = false;
    for (const std::string& l : lines)
        shown |= isInfo(l) && l.find("score mate 1 ") != std::string::npos && l.find(" pv g1h1 ") != std::string::npos;
    EXPECT_TRUE(shown) << "no principal variation of g1h1";
    // Played: the rook on f1 mates.
    engine->send(std::string("position fen ") + CASTLING_MATES + " moves g1h1");
    engine->send("go depth 2");
    EXPECT_EQ(engine->readLine(), std::optional<std::string>("info depth 0 score mate 0"));
    EXPECT_EQ(engine->readLine(), std::optional<std::string>("bestmove 0000"));

    // In "position ... moves", the king takes its rook; the standard text is not a move here.
    const std::string italian = "position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 ";
    engine->send(italian + "e1g1");
    EXPECT_EQ(sync(), (std::vector<std::string>{"Error in position string. Move e1g1 could not be found."}));
    engine->send(italian + "e1h1");
    EXPECT_EQ(sync(), std::vector<std::string>{});
    lines = goUntilBestmove("go depth 3");
    expectLegalBestmove(last(lines),
                        boardAfter960(START_FEN, {"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "g8f6", "e1h1"}));
    // Black castles the same way, king beside its rook and over it.
    engine->send("position fen 1r1k1r2/pppppppp/8/8/8/8/PPPPPPPP/1R1K1R2 w KQkq - 0 1 moves d1f1 d8b8");
    EXPECT_EQ(sync(), std::vector<std::string>{});
    lines = goUntilBestmove("go depth 3");
    expectLegalBestmove(last(lines),
                        boardAfter960("1r1k1r2/pppppppp/8/8/8/8/PPPPPPPP/1R1K1R2 w KQkq - 0 1", {"d1f1", "d8b8"}));

    // Off again: the standard notation.
    engine->send("setoption name UCI_Chess960 value false");
    engine->send(italian + "e1h1");
    EXPECT_EQ(sync(), (std::vector<std::string>{"Error in position string. Move e1h1 could not be found."}));
    engine->send(italian + "e1g1");
    EXPECT_EQ(sync(), std::vector<std::string>{});
    EXPECT_EQ(engine->errorText(0), "");
    quit();
}

// The book's keys and moves are those of standard chess: in Chess960 it is not asked, and it is
// not given up for that either.
TEST_F(UciProgramTest, Chess960LeavesTheBookAlone) {
    std::string data;
    appendRecord(data, START_POLYGLOT_KEY, BOOK_E2E4, 1);
    writeBook(data);
    start();
    engine->send("setoption name UCI_Chess960 value true");
    engine->send("position startpos");
    EXPECT_GE(goUntilBestmove("go movetime 50").size(), 2u);
    engine->send("setoption name UCI_Chess960 value false");
    engine->send("position startpos");
    engine->send("go movetime 50");
    expectBookMove("e2e4", 1, 1);
    quit();
}

namespace {

// An outside engine over UCI in Chess960: an opponent, or a referee that lists the legal moves.
class OutsideEngine {
public:
    explicit OutsideEngine(const std::vector<std::string>& options) : process(ORACLE, {}, "") {
        process.send("uci");
        process.readUntil([](const std::string& l) { return l == "uciok"; });
        process.send("setoption name UCI_Chess960 value true");
        for (const std::string& o : options) process.send("setoption name " + o);
        process.send("isready");
        ready = last(process.readUntil([](const std::string& l) { return l == "readyok"; })) == "readyok";
    }
    ~OutsideEngine() {
        process.send("quit");
        process.waitExit(5000);
    }

    std::set<std::string> legalMoves(const std::string& positionLine) {
        process.send(positionLine);
        process.send("go perft 1");
        std::set<std::string> moves;
        for (const std::string& l : process.readUntilPrefix("Nodes searched")) {
            const std::string::size_type colon = l.find(": ");
            if (colon == 4 || colon == 5) moves.insert(l.substr(0, colon));
        }
        return moves;
    }

    std::string bestmove(const std::string& positionLine, const std::string& go) {
        process.send(positionLine);
        process.send(go);
        const std::vector<std::string> words = Text::split(last(process.readUntilPrefix("bestmove")));
        return words.size() >= 2 ? words[1] : "";
    }

    EngineProcess process;
    bool ready = false;
};

}  // namespace

// Twenty moves each from a start picked with the fixed seed, the outside engine at reduced
// strength as the opponent; every move of the game is refereed by the outside engine's list of
// legal moves, and every line Varnolt prints on the way is well formed.
TEST(UciHostTest, Chess960GameAgainstAnOutsideEngine) {
    if (access(ORACLE, X_OK) != 0) GTEST_SKIP() << "no outside engine at " << ORACLE;
    OutsideEngine referee({});
    OutsideEngine opponent({"UCI_LimitStrength value true", "UCI_Elo value 1350"});
    ASSERT_TRUE(referee.ready && opponent.ready);
    TempDir dir;
    EngineProcess varnolt(VARNOLT_BINARY, {}, dir.path);
    ASSERT_TRUE(varnolt.started());
    ASSERT_EQ(last(varnolt.readUntil([](const std::string& l) { return l == "uciok"; })), "uciok");
    varnolt.send("setoption name UCI_Chess960 value true");
    varnolt.send("ucinewgame");

    // The first of the seeded starts with the king off the e-file.
    int number = 0;
    for (const int n : chess960::startNumbers(960)) {
        if (chess960::backRank(n)[4] != 'K') {
            number = n;
            break;
        }
    }
    const std::string start = chess960::startFen(number);
    SCOPED_TRACE("start " + std::to_string(number) + ": " + start);
    std::string line = "position fen " + start + " moves";
    Board board = boardAfter960(start, {});  // the game on a board of our own, beside both engines
    int castlings = 0;
    for (int ply = 0; ply < 40; ++ply) {
        const std::set<std::string> legal = referee.legalMoves(line);
        std::array<Move, 256> moves;
        const int count = board.gen_allLegalMoves(moves.data(), 0);
        std::set<std::string> ours;
        for (int i = 0; i < count; ++i) ours.insert(Move::inputNotation(moves[i].move));
        ASSERT_EQ(ours, legal) << "after " << line;
        if (legal.empty()) break;  // the game is over
        std::string move;
        if (ply % 2 == 0) {
            varnolt.send(line);
            varnolt.send("go movetime 100");
            const std::vector<std::string> lines = varnolt.readUntilPrefix("bestmove");
            expectSearchOutput(lines);
            const std::vector<std::string> words = Text::split(last(lines));
            ASSERT_GE(words.size(), 2u) << last(lines);
            move = words[1];
        } else {
            move = opponent.bestmove(line, "go movetime 50");
        }
        ASSERT_EQ(legal.count(move), 1u) << (ply % 2 == 0 ? "Varnolt" : "the opponent") << " played " << move
                                         << " after " << line;
        const int m = Uci::receiveMove(move, board);
        const int type = Move::moveType(m);
        if (type == Definitions::SHORT_CASTLE || type == Definitions::LONG_CASTLE) ++castlings;
        board.makeMove(m);
        line += " " + move;
    }
    varnolt.send("quit");
    EXPECT_EQ(varnolt.waitExit(), std::optional<int>(0));
    EXPECT_EQ(varnolt.errorText(0), "");
    RecordProperty("castlings", castlings);
}
