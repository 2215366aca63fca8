// UCI sessions against the built binary in the forms hosts send beyond the plain protocol: any
// whitespace between and around the words, Scid's start-up order, analysis with a book in the
// folder, the book's messages, the options UCI_AnalyseMode, Skill Level and Debug Log File, and the
// commands "go perft", "d" and "eval" (checked against the console's own perft, board and eval).

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Chess960Starts.h"
#include "EngineProcess.h"
#include "PolyglotRecord.h"
#include "SessionLines.h"
#include "UciAnswer.h"
#include "def/Text.h"
#include "main/Strength.h"

namespace {

const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char* const AFTER_E4_E5 = "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2";
const char* const SYSTEM_BOOK = "/usr/share/games/gnuchess/book.bin";
const char* const ORACLE = "/usr/games/stockfish";

bool isInfoLine(const std::string& line) { return line.rfind("info ", 0) == 0; }

// One UCI session in a folder of its own, its greeting read.
class Session {
public:
    // `book`, when given, is written as performance.bin first.
    explicit Session(const std::optional<std::string>& book = std::nullopt) {
        if (book) std::ofstream(std::filesystem::path(dir.path) / "performance.bin", std::ios::binary) << *book;
        engine = std::make_unique<EngineProcess>(VARNOLT_BINARY, std::vector<std::string>{}, dir.path);
        greeting = engine->readUntil([](const std::string& l) { return l == "uciok"; });
    }

    void send(const std::string& line) { engine->send(line); }

    // What is printed before the "readyok" of an "isready" sent now.
    std::vector<std::string> sync() {
        engine->send("isready");
        std::vector<std::string> lines = engine->readUntil([](const std::string& l) { return l == "readyok"; });
        EXPECT_EQ(last(lines), "readyok");
        if (!lines.empty()) lines.pop_back();
        return lines;
    }

    std::vector<std::string> go(const std::string& line) {
        engine->send(line);
        std::vector<std::string> lines = engine->readUntil(isBestmove);
        EXPECT_TRUE(isBestmove(last(lines))) << line << ": " << last(lines);
        return lines;
    }

    void quit() {
        engine->send("quit");
        EXPECT_EQ(engine->waitExit(), std::optional<int>(0));
    }

    std::string file(const std::string& name) const { return (std::filesystem::path(dir.path) / name).string(); }

    TempDir dir;
    std::unique_ptr<EngineProcess> engine;
    std::vector<std::string> greeting;
};

// The deepest iteration of a search's lines.
int deepest(const std::vector<std::string>& lines) {
    int depth = -1;
    for (const std::string& l : lines) depth = std::max(depth, infoDepth(l));
    return depth;
}

bool hasBookMove(const std::vector<std::string>& lines) {
    return std::any_of(lines.begin(), lines.end(),
                       [](const std::string& l) { return l.rfind("info string book move ", 0) == 0; });
}

std::string lineStartingWith(const std::vector<std::string>& lines, const std::string& prefix) {
    for (const std::string& l : lines)
        if (l.rfind(prefix, 0) == 0) return l;
    return "";
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Whitespace: a run of spaces and tabs is one separator, and nothing at either end counts.

// Lines that answer at once: each form, then the exact lines printed before the next readyok.
TEST(HostFormsProgramTest, WhitespaceFormsAnswerAsThePlainCommand) {
    struct Case {
        std::vector<std::string> lines;  // sent raw, each with its LF
        std::vector<std::string> printed;
    };
    std::vector<std::string> diagramAfterE4E5;
    std::vector<std::string> perftAfterE4E5;
    {
        Session plain;
        plain.send("position startpos moves e2e4 e7e5");
        plain.send("d");
        diagramAfterE4E5 = plain.sync();
        plain.send("go perft 1");
        perftAfterE4E5 = plain.sync();
        plain.quit();
    }
    ASSERT_EQ(perftAfterE4E5.size(), 31u);
    EXPECT_EQ(last(perftAfterE4E5), "Nodes searched: 29");
    ASSERT_EQ(lineStartingWith(diagramAfterE4E5, "FEN: "), std::string("FEN: ") + AFTER_E4_E5);
    std::vector<std::string> later = UCI_ANSWER;
    const Case cases[] = {
        {{"isready "}, {"readyok"}},
        {{" isready"}, {"readyok"}},
        {{"\tisready\t"}, {"readyok"}},
        {{" \t isready \t "}, {"readyok"}},
        {{"isready\r"}, {"readyok"}},
        {{" uci "}, later},
        {{"uci\t"}, later},
        {{"position  startpos  moves  e2e4\te7e5 ", "d"}, diagramAfterE4E5},
        {{"\tposition startpos moves e2e4 e7e5", " d\t"}, diagramAfterE4E5},
        {{"position\tfen  rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR \t w KQkq e6 0 2 ", "d "},
         diagramAfterE4E5},
        {{"go  perft\t1 "}, perftAfterE4E5},
        {{"\tgo perft 1"}, perftAfterE4E5},
    };
    Session s;
    // The first line is not "uci": every "uci" of the table gets the whole answer.
    EXPECT_EQ(s.sync(), std::vector<std::string>{});
    for (const Case& c : cases) {
        std::string trace;
        for (const std::string& l : c.lines) trace += "[" + l + "]";
        SCOPED_TRACE(trace);
        for (const std::string& l : c.lines) s.engine->sendRaw(l + "\n");
        // An "isready" of the table answers like the one after it: count the lines instead.
        s.send("isready");
        std::vector<std::string> expected = c.printed;
        expected.push_back("readyok");
        std::vector<std::string> got;
        for (std::size_t i = 0; i < expected.size(); ++i) got.push_back(s.engine->readLine().value_or("(none)"));
        EXPECT_EQ(got, expected);
    }
    EXPECT_EQ(s.engine->errorText(0), "");
    s.quit();
}

// go, setoption, debug and ucinewgame in their padded forms do what the plain line does.
TEST(HostFormsProgramTest, WhitespaceFormsOfGoSetoptionDebugAndNewGame) {
    Session s;
    // "go depth 2" searches two plies, not the short default search.
    for (const char* go : {"go  depth  2", "go\tdepth\t2", " go depth 2 ", "go \t depth \t 2\t"}) {
        SCOPED_TRACE(go);
        s.send("position startpos");
        EXPECT_EQ(deepest(s.go(go)), 2);
    }
    // A padded option is set: Ponder adds the reply to the answer.
    s.send("setoption  name  Ponder\tvalue  true ");
    EXPECT_EQ(Text::split(last(s.go("go depth 3"))).size(), 4u);
    s.send("\tsetoption name Ponder value false");
    EXPECT_EQ(Text::split(last(s.go("go depth 3"))).size(), 2u);
    // "debug on" in any spacing reports the decision of the next "go".
    s.send(" debug  on ");
    EXPECT_EQ(s.go("go depth 1").front(), "info string go budget none depth 1 nodes 0 mate 0 movetime 0 ponder 0 infinite 0");
    s.send("debug\toff");
    EXPECT_NE(s.go("go depth 1").front().rfind("info string go", 0), 0u);
    EXPECT_EQ(s.engine->errorText(0), "");
    s.quit();

    // A refused book is said once a game: a padded "ucinewgame" starts the next game.
    Session junk(std::string(17, 'x'));
    const std::string refusal = "info string performance.bin is not a Polyglot book and is not used: its size, 17 "
                                "bytes, is not a multiple of 16";
    EXPECT_EQ(junk.go("go depth 1").front(), refusal);
    EXPECT_NE(junk.go("go depth 1").front(), refusal);
    junk.send(" ucinewgame\t");
    EXPECT_EQ(junk.go("go depth 1").front(), refusal);
    junk.quit();
}

// The lines read while a search runs: stop, ponderhit, isready and quit, each padded.
TEST(HostFormsProgramTest, WhitespaceFormsDuringASearch) {
    Session s;
    for (const char* stop : {"stop ", " stop", "\tstop\t", "stop\r", "  stop  "}) {
        SCOPED_TRACE(stop);
        s.send("position startpos");
        s.send("go infinite");
        ASSERT_TRUE(isInfoLine(last(s.engine->readUntil(isInfoLine))));
        s.engine->sendRaw(std::string(stop) + "\n");
        const std::vector<std::string> lines = s.engine->readUntil(isBestmove, 5000);
        EXPECT_TRUE(isBestmove(last(lines))) << last(lines);
    }
    // isready is answered while the search runs on.
    s.send("go infinite");
    ASSERT_TRUE(isInfoLine(last(s.engine->readUntil(isInfoLine))));
    s.send("isready\t");
    std::vector<std::string> lines = s.engine->readUntil([](const std::string& l) { return l == "readyok" || isBestmove(l); });
    EXPECT_EQ(last(lines), "readyok");
    s.send(" stop");
    EXPECT_TRUE(isBestmove(last(s.engine->readUntil(isBestmove, 5000))));
    // ponderhit turns the pondering search into a timed one, which answers.
    s.send("go ponder wtime 1000 btime 1000");
    ASSERT_TRUE(isInfoLine(last(s.engine->readUntil(isInfoLine))));
    s.send(" ponderhit ");
    EXPECT_TRUE(isBestmove(last(s.engine->readUntil(isBestmove, 5000))));
    EXPECT_EQ(s.engine->errorText(0), "");
    // quit, padded, ends the program during a search.
    s.send("go infinite");
    ASSERT_TRUE(isInfoLine(last(s.engine->readUntil(isInfoLine))));
    s.send("quit ");
    EXPECT_EQ(s.engine->waitExit(5000), std::optional<int>(0));
}

TEST(HostFormsProgramTest, WhitespaceFormsOfQuit) {
    for (const char* quit : {"quit ", " quit", "\tquit\t", "quit\r"}) {
        SCOPED_TRACE(quit);
        Session s;
        s.engine->sendRaw(std::string(quit) + "\n");
        EXPECT_EQ(s.engine->waitExit(5000), std::optional<int>(0));
    }
}

// ---------------------------------------------------------------------------------------------
// Start-up: the greeting answers the first "uci".

// Scid takes the greeting's uciok, sends "position" and "go infinite" at once, and answers any
// later uciok with "stop". Only one uciok comes, so the analysis runs on until the host stops it.
TEST(HostFormsProgramTest, ScidStartUpOrderAnalysesOn) {
    Session s;
    ASSERT_EQ(last(s.greeting), "uciok");
    s.send("uci");
    s.send("position startpos");
    s.send("go infinite");
    std::vector<std::string> lines;
    const auto start = std::chrono::steady_clock::now();
    while (millisSince(start) < 1500) {
        const std::optional<std::string> line = s.engine->readLine(100);
        if (!line) continue;
        lines.push_back(*line);
        // As Scid does: a uciok during the analysis is answered with "stop".
        if (*line == "uciok") s.send("stop");
        EXPECT_FALSE(isBestmove(*line)) << "the analysis ended by itself";
        EXPECT_EQ(line->rfind("id ", 0), std::string::npos) << *line;
        EXPECT_NE(*line, "uciok");
    }
    // The analysis went on: iterations kept coming, deeper and deeper.
    EXPECT_GE(deepest(lines), 8);
    s.send("stop");
    const std::vector<std::string> rest = s.engine->readUntil(isBestmove, 5000);
    EXPECT_TRUE(isBestmove(last(rest)));
    s.quit();
}

// ---------------------------------------------------------------------------------------------
// The book answers only a move of a game.

TEST(HostFormsProgramTest, BookAnswersOnlyAGameMove) {
    std::string book;
    appendRecord(book, START_POLYGLOT_KEY, BOOK_E2E4, 1);
    struct Case {
        std::vector<std::string> options;
        const char* go;
        bool fromBook;
    };
    const Case cases[] = {
        {{}, "go wtime 60000 btime 60000", true},
        {{}, "go wtime 60000 btime 60000 winc 1000 binc 1000 movestogo 20", true},
        {{}, "go movetime 1000", true},
        {{}, "go ponder wtime 60000 btime 60000", true},
        {{}, "go infinite", false},
        {{}, "go depth 3", false},
        {{}, "go nodes 2000", false},
        {{}, "go mate 1 depth 3", false},
        {{}, "go wtime 60000 btime 60000 depth 3", false},
        {{}, "go wtime 60000 btime 60000 searchmoves e2e4", false},
        {{}, "go", false},
        {{"MultiPV value 2"}, "go wtime 60000 btime 60000", false},
        {{"UCI_AnalyseMode value true"}, "go wtime 60000 btime 60000", false},
        {{"UCI_AnalyseMode value true"}, "go movetime 1000", false},
        {{"UCI_AnalyseMode value false"}, "go wtime 60000 btime 60000", true},
    };
    Session s(book);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.go + (c.options.empty() ? std::string() : " after " + c.options.front()));
        s.send("setoption name MultiPV value 1");
        for (const std::string& o : c.options) s.send("setoption name " + o);
        s.send("position startpos");
        s.send(c.go);
        const std::string go = c.go;
        const bool held = go.find("infinite") != std::string::npos || go.find("ponder") != std::string::npos;
        if (held) {
            if (!c.fromBook) {
                ASSERT_TRUE(isInfoLine(last(s.engine->readUntil(isInfoLine))));
            }
            s.send(go.find("ponder") != std::string::npos ? "ponderhit" : "stop");
        }
        const std::vector<std::string> lines = s.engine->readUntil(isBestmove);
        ASSERT_TRUE(isBestmove(last(lines))) << last(lines);
        if (c.fromBook) {
            EXPECT_EQ(lines, (std::vector<std::string>{"info string book move e2e4 weight 1 of 1", "bestmove e2e4"}));
        } else {
            EXPECT_FALSE(hasBookMove(lines));
            EXPECT_GE(deepest(lines), 1);
        }
    }
    EXPECT_EQ(s.engine->errorText(0), "");
    s.quit();
}

// What Nibbler and every GUI's analysis do: the start of a game, a real book in the engine's folder,
// "go infinite". The analysis searches, and the answer after "stop" comes with its score and line.
TEST(HostFormsProgramTest, AnalysisWithTheSystemBookSearches) {
    if (access(SYSTEM_BOOK, R_OK) != 0) GTEST_SKIP() << "no book at " << SYSTEM_BOOK << " (Debian package gnuchess-book)";
    std::ifstream in(SYSTEM_BOOK, std::ios::binary);
    const std::string book((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Session s(book);
    s.send("position startpos moves e2e4");
    s.send("go infinite");
    std::vector<std::string> lines = s.engine->readUntil([](const std::string& l) { return infoDepth(l) >= 6; });
    ASSERT_GE(infoDepth(last(lines)), 6) << last(lines);
    s.send("stop");
    const std::vector<std::string> rest = s.engine->readUntil(isBestmove, 5000);
    lines.insert(lines.end(), rest.begin(), rest.end());
    EXPECT_FALSE(hasBookMove(lines));
    EXPECT_TRUE(isBestmove(last(lines)));
    // The same position in a game is still answered from the book.
    s.send("position startpos moves e2e4");
    const std::vector<std::string> game = s.go("go wtime 60000 btime 60000");
    EXPECT_TRUE(hasBookMove(game)) << game.front();
    s.quit();
}

// ---------------------------------------------------------------------------------------------
// The book's messages.

// A refused book is named by the file that was set; a folder and a file that cannot be read are
// said to be so. The same sentence goes to the error stream.
TEST(HostFormsProgramTest, RefusedBookNamesTheFileSet) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;  // given the path
        std::string said;                              // after "info string " and the name
    };
    const Case cases[] = {
        {"random.bin", [](const std::string& p) { std::ofstream(p, std::ios::binary) << std::string(17, 'r'); },
         " is not a Polyglot book and is not used: its size, 17 bytes, is not a multiple of 16"},
        {"books", [](const std::string& p) { std::filesystem::create_directory(p); },
         " is a folder, not a Polyglot book, and is not used"},
        {"locked.bin",
         [](const std::string& p) {
             std::ofstream(p, std::ios::binary) << std::string(16, '\0');
             std::filesystem::permissions(p, std::filesystem::perms::none);
         },
         " cannot be read and is not used: Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "locked.bin" && geteuid() == 0) {
            std::cout << "[ SKIPPED  ] an unreadable file: root reads every file" << std::endl;
            continue;
        }
        Session s;
        c.make(s.file(c.name));
        s.send(std::string("setoption name Book File value ") + c.name);
        const std::vector<std::string> lines = s.go("go wtime 60000 btime 60000");
        EXPECT_EQ(lines.front(), std::string("info string ") + c.name + c.said);
        EXPECT_FALSE(hasBookMove(lines));
        EXPECT_EQ(s.engine->errorText(), std::string("Warning: ") + c.name + c.said + "\n");
        s.quit();
    }
}

// With OwnBook on and no book file, the first search that would have asked the book says so, once.
TEST(HostFormsProgramTest, MissingBookIsSaidOnce) {
    const std::string note = "info string OwnBook is on, but there is no book file ";
    {
        Session s;
        // Analysis never asks the book: nothing to say.
        s.send("position startpos");
        for (const std::string& l : s.go("go depth 2")) EXPECT_EQ(l.rfind("info string", 0), std::string::npos) << l;
        const std::vector<std::string> first = s.go("go wtime 60000 btime 60000");
        EXPECT_EQ(first.front(), note + std::filesystem::canonical(s.dir.path).string() +
                                     "/performance.bin: every move is searched");
        for (const std::string& l : s.go("go wtime 60000 btime 60000"))
            EXPECT_EQ(l.rfind("info string", 0), std::string::npos) << l;
        // Another book file that is not there is said once too.
        s.send("setoption name Book File value missing.bin");
        EXPECT_EQ(s.go("go movetime 50").front(), note + std::filesystem::canonical(s.dir.path).string() +
                                                      "/missing.bin: every move is searched");
        s.quit();
    }
    // With OwnBook off, or a game from a FEN (which never asks the book), nothing is said.
    for (const char* before : {"setoption name OwnBook value false", "position fen 8/8/8/8/8/8/8/K6k w - - 0 1"}) {
        SCOPED_TRACE(before);
        Session s;
        s.send(before);
        for (const std::string& l : s.go("go wtime 60000 btime 60000"))
            EXPECT_EQ(l.rfind("info string", 0), std::string::npos) << l;
        s.quit();
    }
}

// ---------------------------------------------------------------------------------------------
// Skill Level.

// Under "debug on" the decision line shows the node budget a level gives the search: Skill Level
// 0 to 19 play the levels from UCI_Elo 1000 to 1900, 20 plays at full strength, and with
// UCI_LimitStrength on UCI_Elo decides whatever Skill Level says.
TEST(HostFormsProgramTest, SkillLevelPlaysTheStrengthLevels) {
    struct Case {
        std::vector<std::string> options;
        std::int64_t nodes;  // 0: no budget, full strength
    };
    const Case cases[] = {
        {{"Skill Level value 0"}, Strength::nodesFor(1000)},
        {{"Skill Level value 10"}, Strength::nodesFor(1474)},
        {{"Skill Level value 19"}, Strength::nodesFor(1900)},
        {{"Skill Level value 20"}, 0},
        {{"Skill Level value 0", "UCI_LimitStrength value true", "UCI_Elo value 1800"}, Strength::nodesFor(1800)},
        {{"Skill Level value 19", "UCI_LimitStrength value true", "UCI_Elo value 1000"}, Strength::nodesFor(1000)},
        {{"Skill Level value 5", "UCI_LimitStrength value false"}, Strength::nodesFor(1237)},
    };
    Session s;
    s.send("debug on");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.back());
        for (const std::string& o : c.options) s.send("setoption name " + o);
        s.send("position startpos");
        const std::vector<std::string> lines = s.go("go depth 4");
        EXPECT_EQ(lines.front(), "info string go budget none depth 4 nodes " + std::to_string(c.nodes) +
                                     " mate 0 movetime 0 ponder 0 infinite 0");
        EXPECT_GE(deepest(lines), 1);
    }
    EXPECT_EQ(s.engine->errorText(0), "");
    // Out of range: said, and the level stays.
    s.send("setoption name Skill Level value 21");
    s.send("setoption name Skill Level value -1");
    EXPECT_EQ(s.sync(), std::vector<std::string>{});
    EXPECT_EQ(s.engine->errorText(), "Failure when parsing set option: Skill Level must be between 0 and 20\n"
                                     "Failure when parsing set option: Skill Level must be between 0 and 20\n");
    s.quit();
}

// ---------------------------------------------------------------------------------------------
// Debug Log File.

std::vector<std::string> fileLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// Every line read from the moment the option is set, as it came, and every line written, each as
// it happens; a second session appends. Setting the option empty stops the log.
TEST(HostFormsProgramTest, DebugLogFileHoldsTheConversation) {
    TempDir logDir;
    const std::string log = (std::filesystem::path(logDir.path) / "varnolt.log").string();
    {
        Session s;
        s.send("setoption name Debug Log File value " + log);
        s.engine->sendRaw("  isready\t\n");
        EXPECT_EQ(s.engine->readLine(), std::optional<std::string>("readyok"));
        const std::vector<std::string> search = s.go("go depth 2");
        s.send("setoption name Debug Log File value <empty>");
        EXPECT_EQ(s.sync(), std::vector<std::string>{});
        std::vector<std::string> expected = {">>   isready\t", "<< readyok", ">> go depth 2"};
        for (const std::string& l : search) expected.push_back("<< " + l);
        expected.push_back(">> setoption name Debug Log File value <empty>");
        EXPECT_EQ(fileLines(log), expected);
        // The log holds nothing after it was closed.
        s.quit();
        EXPECT_EQ(fileLines(log), expected);
    }
    {
        Session s;
        const std::size_t before = fileLines(log).size();
        s.send("setoption name debug log file value " + log);
        EXPECT_EQ(s.sync(), std::vector<std::string>{});
        s.send("quit");
        EXPECT_EQ(s.engine->waitExit(), std::optional<int>(0));
        const std::vector<std::string> lines = fileLines(log);
        ASSERT_EQ(lines.size(), before + 3);
        EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
                  (std::vector<std::string>{">> isready", "<< readyok", ">> quit"}));
    }
}

// A path that cannot be opened is said on the error stream and nothing is logged.
TEST(HostFormsProgramTest, DebugLogFileThatCannotBeOpened) {
    Session s;
    const std::string folder = s.file("logs");
    std::filesystem::create_directory(folder);
    for (const std::string& path : {s.file("no such folder/x.log"), folder}) {
        SCOPED_TRACE(path);
        s.send("setoption name Debug Log File value " + path);
        EXPECT_EQ(s.sync(), std::vector<std::string>{});
        EXPECT_NE(s.engine->errorText().find("Failure when parsing set option: Debug Log File: \"" + path +
                                             "\" cannot be opened for writing; nothing is logged\n"),
                  std::string::npos);
    }
    const std::string errors = s.engine->errorText(0);
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 2) << errors;
    EXPECT_FALSE(std::filesystem::exists(s.file("no such folder")));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    s.quit();
}

// ---------------------------------------------------------------------------------------------
// go perft, d and eval: the console's counts, board and breakdown.

namespace {

// The console's answers: everything printed after each command, prompts taken off.
class Console {
public:
    Console() : process(VARNOLT_BINARY, {"-console"}, "") {
        process.readUntil([](const std::string& l) { return l.rfind("Welcome", 0) == 0; });
    }
    ~Console() {
        process.send("quit");
        process.waitExit(5000);
    }
    // The lines up to and including the first that `done` accepts.
    std::vector<std::string> run(const std::string& command, const std::function<bool(const std::string&)>& done) {
        process.send(command);
        std::vector<std::string> lines;
        for (std::string l : process.readUntil([&](const std::string& raw) { return done(strip(raw)); }, 120000))
            lines.push_back(strip(l));
        return lines;
    }
    static std::string strip(const std::string& line) { return line.rfind("->", 0) == 0 ? line.substr(2) : line; }
    EngineProcess process;
};

// The counts of a divide or perft listing, by move, and the total.
struct Counts {
    std::map<std::string, std::int64_t> moves;
    std::int64_t total = -1;
};

Counts uciPerft(Session& s, const std::string& position, int depth) {
    s.send(position);
    s.send("go perft " + std::to_string(depth));
    const std::vector<std::string> lines = s.engine->readUntilPrefix("Nodes searched: ", 120000);
    Counts counts;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        if (l.rfind("Nodes searched: ", 0) == 0) {
            counts.total = std::stoll(l.substr(16));
            EXPECT_EQ(i > 0 ? lines[i - 1] : "x", "");  // an empty line before the total
        } else if (const std::string::size_type colon = l.find(": "); colon != std::string::npos) {
            counts.moves[l.substr(0, colon)] = std::stoll(l.substr(colon + 2));
        }
    }
    return counts;
}

}  // namespace

// go perft lists what the console's divide lists, with "move: count", on the perft suite, a
// Chess960 start (castling as the king taking its rook) and a position with no move.
TEST(HostFormsProgramTest, GoPerftMatchesTheConsolesDivide) {
    struct Case {
        std::string fen;
        int depth;
        bool chess960;
    };
    const std::vector<Case> cases = {
        {START_FEN, 3, false},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3, false},
        {"8/3K4/2p5/p2b2r1/5k2/8/8/1q6 b - - 1 67", 2, false},
        {"8/7p/p5pb/4k3/P1pPn3/8/P5PP/1rB2RK1 b - d3 0 28", 3, false},
        {"rnbqkb1r/ppppp1pp/7n/4Pp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", 3, false},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4, false},
        {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", 3, true},
        {"1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/RK1R4 w DAgb - 0 1", 2, true},
    };
    Console console;
    Session s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        console.run(c.chess960 ? "chess960 on" : "chess960 off", [](const std::string& l) { return l.rfind("Chess960", 0) == 0; });
        s.send(std::string("setoption name UCI_Chess960 value ") + (c.chess960 ? "true" : "false"));
        console.process.send("setboard " + c.fen);
        const std::vector<std::string> divided =
            console.run("divide " + std::to_string(c.depth), [](const std::string& l) { return l.rfind("Moves: ", 0) == 0; });
        const std::optional<std::string> total = console.process.readLine();
        ASSERT_TRUE(total.has_value());
        Counts expected;
        expected.total = std::stoll(Console::strip(*total));
        for (const std::string& l : divided)
            if (const std::vector<std::string> w = Text::split(l); w.size() == 2 && l.rfind("Moves:", 0) != 0)
                expected.moves[w[0]] = std::stoll(w[1]);
        const Counts got = uciPerft(s, "position fen " + c.fen, c.depth);
        EXPECT_EQ(got.moves, expected.moves);
        EXPECT_EQ(got.total, expected.total);
        EXPECT_FALSE(got.moves.empty());
    }
    // No move: the empty list and no node below depth 0.
    s.send("setoption name UCI_Chess960 value false");
    const Counts mated = uciPerft(s, "position fen R5k1/5ppp/8/8/8/8/8/6K1 b - - 1 1", 3);
    EXPECT_TRUE(mated.moves.empty());
    EXPECT_EQ(mated.total, 0);
    // Depth 0 counts the position itself; a depth that is no number is said, and nothing else.
    s.send("position startpos");
    s.send("go perft 0");
    EXPECT_EQ(s.engine->readLine(), std::optional<std::string>(""));
    EXPECT_EQ(s.engine->readLine(), std::optional<std::string>("Nodes searched: 1"));
    s.send("go perft x");
    EXPECT_EQ(s.sync(), std::vector<std::string>{});
    EXPECT_EQ(s.engine->errorText(), "Error: go perft takes a depth, a decimal number up to 1000, not \"x\"\n");
    s.quit();
}

// The outside engine prints the same lines for the same positions (in its own order).
TEST(HostFormsProgramTest, GoPerftMatchesAnOutsideEngine) {
    if (access(ORACLE, X_OK) != 0) GTEST_SKIP() << "no outside engine at " << ORACLE;
    const std::string chess960Fen = chess960::startFen(chess960::startNumbers(1).front());
    struct Case {
        std::string position;
        bool chess960;
    };
    const Case cases[] = {
        {"position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6", false},
        {"position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", false},
        {"position fen 1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/RK1R4 w DAgb - 0 1", true},
        {"position fen " + chess960Fen, true},
    };
    Session s;
    EngineProcess oracle(ORACLE, {}, "");
    oracle.send("uci");
    oracle.readUntil([](const std::string& l) { return l == "uciok"; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        const std::string chess960 = std::string("setoption name UCI_Chess960 value ") + (c.chess960 ? "true" : "false");
        s.send(chess960);
        oracle.send(chess960);
        s.send(c.position);
        s.send("go perft 3");
        std::vector<std::string> ours = s.engine->readUntilPrefix("Nodes searched: ");
        oracle.send(c.position);
        oracle.send("go perft 3");
        std::vector<std::string> theirs = oracle.readUntilPrefix("Nodes searched: ");
        // The outside engine may print a line of its own before the list, and ends its answer
        // with an empty line: only the counts and the total are compared.
        for (std::vector<std::string>* lines : {&ours, &theirs})
            lines->erase(std::remove_if(lines->begin(), lines->end(),
                                        [](const std::string& l) { return l.find(": ") == std::string::npos; }),
                         lines->end());
        std::sort(ours.begin(), ours.end());
        std::sort(theirs.begin(), theirs.end());
        EXPECT_EQ(ours, theirs);
    }
    oracle.send("quit");
    oracle.waitExit(5000);
    s.quit();
}

// "d" prints the console's board, FEN and key included; "eval" the console's breakdown.
TEST(HostFormsProgramTest, DAndEvalAreTheConsolesBoardAndEval) {
    const char* positions[] = {START_FEN, AFTER_E4_E5, "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
                               "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"};
    Console console;
    Session s;
    for (const char* fen : positions) {
        SCOPED_TRACE(fen);
        console.process.send(std::string("setboard ") + fen);
        std::vector<std::string> board = console.run("board", [](const std::string& l) { return l.rfind("Key: ", 0) == 0; });
        // The prompt of setboard has no line of its own: it stands before the diagram's first line.
        board.erase(board.begin(), std::find_if(board.begin(), board.end(), [](const std::string& l) { return l.rfind("8 ", 0) == 0; }));
        std::vector<std::string> eval =
            console.run("eval", [](const std::string& l) { return l.rfind("Final eval", 0) == 0; });
        eval.erase(eval.begin(), std::find_if(eval.begin(), eval.end(), [](const std::string& l) { return l.find("White Black Total") != std::string::npos; }));
        s.send(std::string("position fen ") + fen);
        s.send("d");
        EXPECT_EQ(s.sync(), board);
        EXPECT_EQ(lineStartingWith(board, "FEN: "), std::string("FEN: ") + fen);
        s.send("eval");
        EXPECT_EQ(s.sync(), eval);
        EXPECT_GE(eval.size(), 10u);
    }
    // The key of the README's example.
    s.send("position startpos moves e2e4 e7e5");
    s.send("d");
    EXPECT_EQ(last(s.sync()), "Key: 2dd9895786595d77");
    s.quit();
}
