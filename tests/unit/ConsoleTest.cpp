// Drives the built program in console mode as a process: a script on standard input, standard
// output compared line by line with the exact texts (times masked), the exit status checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "EngineProcess.h"
#include "board/Board.h"
#include "engine/Engine.h"

namespace {

struct ProgramRun {
    std::string out;
    std::string err;
    int status = -1;
};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

ProgramRun runConsole(const std::string& input) {
    const std::string base = testing::TempDir() + "varnolt_console_" + std::to_string(::getpid());
    {
        std::ofstream script(base + ".in", std::ios::binary);
        script << input;
    }
    const std::string command = std::string("cd ") + testing::TempDir() + " && " + VARNOLT_BINARY +
                                " -console < " + base + ".in > " + base + ".out 2> " + base + ".err";
    const int raw = std::system(command.c_str());
    ProgramRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = std::regex_replace(readFile(base + ".out"), std::regex("([Tt]ime: )[0-9:]+\\.[0-9]{3}"), "$1T");
    run.err = readFile(base + ".err");
    return run;
}

const std::string WELCOME = "\nWelcome to Varnolt v1.0 JA. Type 'help' for commands.\n";
const std::string PROMPT = "\n->";

// The design's sixteen lines of the general help, then the line naming the newer commands.
const std::string GENERAL_HELP =
    "quit ................... ->  Exit the program\n"
    "help ................... ->  Shows this menu\n"
    "help [command] ......... ->  Further information about a command\n"
    "\n"
    "setboard [fen] ......... ->  Set to board to the fen string\n"
    "testset [path] ......... ->  Define a testset path\n"
    "\n"
    "perft <depth <s>> ...... ->  Run a perft check\n"
    "divide [depth] ......... ->  Run a divide check\n"
    "\n"
    "eval ................... ->  Static evaluation breakdown\n"
    "evalmirror <s> ......... ->  Does a mirror test on the evaluation\n"
    "\n"
    "search [value] [d/t] ... ->  Search the position\n"
    "\n"
    "runtest [value] [d/t] .. ->  Run the a test on the specified positions\n"
    "Also: board, move and chess960; \"help <command>\" tells more about any command.\n";

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string::size_type begin = 0;
    while (true) {
        const std::string::size_type at = text.find('\n', begin);
        if (at == std::string::npos) {
            lines.push_back(text.substr(begin));
            return lines;
        }
        lines.push_back(text.substr(begin, at - begin));
        begin = at + 1;
    }
}

void expectSameLines(const std::string& actual, const std::string& expected) {
    EXPECT_EQ(splitLines(actual), splitLines(expected));
    EXPECT_EQ(actual, expected);  // byte for byte, the prompt without its line break included
}

TEST(ConsoleTest, WelcomeThenPromptAndEndOfInputEndsWithStatusZero) {
    const ProgramRun run = runConsole("");
    expectSameLines(run.out, WELCOME + PROMPT);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
}

// Each case: the lines typed and what each of them prints (before the next prompt), and whether
// the error stream gets a report.
struct Exchange {
    std::vector<std::string> lines;
    std::vector<std::string> outputs;
    bool errorReport;
};

const std::string DIVIDE_K6K = "a1b2 1\na1b1 1\na1a2 1\nMoves: 3\n3\n";

TEST(ConsoleTest, Commands) {
    const std::string existing = std::string(VARNOLT_SOURCE_DIR) + "/CMakeLists.txt";
    const Exchange cases[] = {
        {{"xboard"}, {"The xboard protocol is not supported as of v1.0 of Varnolt\n"}, false},
        {{"XBOARD"}, {"Command not found.\n"}, false},
        {{""}, {"Command not found.\n"}, false},
        {{" quit", "quit"}, {"Command not found.\n", ""}, false},
        {{"help"}, {GENERAL_HELP}, false},
        {{"help "}, {GENERAL_HELP}, false},
        {{"helpme"}, {GENERAL_HELP}, false},
        {{"help quit"}, {"quit\nExits Varnolt.\n"}, false},
        {{"help help"}, {"help\nHelp help help?\n"}, false},
        {{"help testset"},
         {"testset\nSets the path to a test set. Can be epd or fen positions. If just the filename\n"
          "is specified the directory where Varnolt is located will be used.\n\nExample:\n"
          "testset testpositions.epd\ntestset C:\\tests\\testpositions.epd\n"},
         false},
        {{"help divide"},
         {"divide\nRuns a perft test to the specified depth on the current position on the board.\n"
          "Will display node counts on a move basis (good for debugging).\n\nExample:\ndivide 10\n"},
         false},
        {{"help board"},
         {"board\nShows the position on the board as a diagram, rank 8 at the top, with the pieces\n"
          "as fen letters (white in capitals) and . for an empty square. Below it: the side\n"
          "to move, the fen and the position key.\n\nExample:\nboard\n"},
         false},
        {{"help move"},
         {"move\nPlays moves on the board, one after the other, in coordinate notation: from and\n"
          "to square, a letter for the piece of a promotion, castling as the king's move.\n"
          "If one of the moves is not legal, none is played and the board is kept.\n\nExample:\n"
          "move e2e4 e7e5 g1f3\nmove e7e8q\nmove e1g1\n"},
         false},
        {{"help foo"}, {""}, true},  // no such topic, said on the error stream
        {{"help a b", "xboard"}, {"", "The xboard protocol is not supported as of v1.0 of Varnolt\n"}, true},
        {{"help  quit"}, {""}, true},
        {{"setboard 8/8/8/8/8/8/8/K6k w - - 0 1", "divide 1"}, {"", DIVIDE_K6K}, false},
        {{"setboard"}, {"Command not found.\n"}, false},
        {{"setboard 8/8/8/8/8/8/8/K6k w - - 0 1", "setboard rnbqkbnr/ppppxppp/8/8/8/8/PPPPPPPP/RNBQKBNR w", "divide 1"},
         {"", "", DIVIDE_K6K},
         true},
        {{"setboard 8/8/8/8/8/8/8/K6k w - - 0 1", "setboard ", "setboard 8/8/8/8/8/8/8/K6k w - e", "divide 1"},
         {"", "", "", DIVIDE_K6K},
         true},
        {{"testset"}, {"Can't find file: \n"}, false},
        {{"testset " + existing}, {"Test set specified as: " + existing + "\n"}, false},
        {{"testset /no/such/file"}, {"Can't find file: /no/such/file\n"}, false},
        {{"perft 3"}, {"Time: T\n8902\n"}, false},
        {{"perft 0"}, {"Time: T\n1\n"}, true},  // the position itself, and a note that says so
        {{"perft -4"}, {"Time: T\n1\n"}, true},
        {{"perft 3 s"}, {"Not implemented yet.\n"}, false},
        {{"perft 3 x"}, {""}, false},
        {{"perft 3 x y"}, {"Time: T\n8902\n"}, false},
        {{"perft x"}, {""}, true},
        {{"perft 99999"}, {""}, true},
        {{"divide 0"}, {"Depth needs to be higher than 0,\n"}, false},
        {{"divide -3"}, {"Depth needs to be higher than 0,\n"}, false},
        {{"divide"}, {"Command not found.\n"}, false},
        {{"divide x"}, {""}, true},
        {{"divide "}, {""}, true},
        {{"search 0 d"}, {"Depth needs to be higher than 0.\n"}, false},
        {{"search -5 t"}, {"Depth needs to be higher than 0.\n"}, false},
        {{"search 5 x"}, {"Missing option. Needs d (depth) or t (time).\n"}, false},
        {{"search 5"}, {"Missing option. Needs d (depth) or t (time).\n"}, false},
        {{"search x d"}, {""}, true},
        {{"search"}, {""}, true},
        {{"speedtest 0"}, {"Depth needs to be higher than 0,\n"}, false},
        {{"speedteste -1"}, {"Depth needs to be higher than 0,\n"}, false},
        {{"speedtest x"}, {""}, true},
        {{"speedtest"}, {"Command not found.\n"}, false},
        {{"speedteste3"}, {"Command not found.\n"}, false},
        {{"eval "}, {"Command not found.\n"}, false},
        {{"evalmirror x"}, {""}, false},
        {{"runtest 5 d"}, {"Not implemented yet.\n"}, false},
        {{"runtest"}, {"Not implemented yet.\n"}, false},
        {{"board x"}, {"Command not found.\n"}, false},
        {{"board "}, {"Command not found.\n"}, false},
        {{"moves e2e4"}, {"Command not found.\n"}, false},
        {{"move"}, {""}, true},
        {{"move "}, {""}, true},
    };
    for (const Exchange& c : cases) {
        std::string input;
        std::string expected = WELCOME;
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            input += c.lines[i] + "\n";
            expected += PROMPT + c.outputs[i];
        }
        const bool quits = c.lines.back() == "quit";
        if (!quits) expected += PROMPT;
        SCOPED_TRACE(testing::PrintToString(c.lines));
        const ProgramRun run = runConsole(input);
        expectSameLines(run.out, expected);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(!run.err.empty(), c.errorReport) << run.err;
    }
}

TEST(ConsoleTest, QuitEndsTheProgramAndLaterLinesAreNotRead) {
    const ProgramRun run = runConsole("quit\nxboard\n");
    expectSameLines(run.out, WELCOME + PROMPT);
    EXPECT_EQ(run.status, 0);
}

TEST(ConsoleTest, LinesMayEndInCrOrCrLf) {
    const ProgramRun run = runConsole("xboard\r\nhelp quit\rquit\r\n");
    expectSameLines(run.out, WELCOME + PROMPT + "The xboard protocol is not supported as of v1.0 of Varnolt\n" + PROMPT +
                                 "quit\nExits Varnolt.\n" + PROMPT);
    EXPECT_EQ(run.status, 0);
}

TEST(ConsoleTest, DividePrintsEveryMoveThenTheTotal) {
    const ProgramRun run = runConsole("divide 2\nquit\n");
    std::string expected = WELCOME + PROMPT;
    for (const char* m : {"a2a3", "a2a4", "b2b3", "b2b4", "c2c3", "c2c4", "d2d3", "d2d4", "e2e3", "e2e4", "f2f3",
                          "f2f4", "g2g3", "g2g4", "h2h3", "h2h4", "b1c3", "b1a3", "g1h3", "g1f3"})
        expected += std::string(m) + " 20\n";
    expected += "Moves: 20\n400\n" + PROMPT;
    expectSameLines(run.out, expected);
}

TEST(ConsoleTest, PerftSuiteIsCorrectAtEveryTestedDepth) {
    const ProgramRun run = runConsole("perft\nquit\n");
    std::string expected = WELCOME + PROMPT;
    const std::vector<std::pair<const char*, std::vector<std::pair<int, long long>>>> suite = {
        {"Pos 1", {{1, 20}, {2, 400}, {3, 8902}, {4, 197281}, {5, 4865609}}},
        {"Pos 2", {{1, 48}, {2, 2039}, {3, 97862}, {4, 4085603}}},
        {"Pos 3", {{1, 50}, {2, 279}}},
        {"Pos 4", {{6, 38633283}}},
        {"Pos 5", {{5, 11139762}}},
        {"Pos 6", {{6, 11030083}}},
    };
    for (const auto& [name, depths] : suite) {
        expected += std::string(name) + "\n";
        for (const auto& [depth, nodes] : depths)
            expected += "Time: T\n  Depth: " + std::to_string(depth) + " Answer: " + std::to_string(nodes) +
                        " (Correct) Time: T\n";
    }
    expected += "Total time: T\n" + PROMPT;
    expectSameLines(run.out, expected);
    EXPECT_EQ(run.status, 0);
}

// What "board" prints for a position: the diagram, the side to move, the FEN and the key.
std::string boardText(const std::string& console) {
    const ProgramRun run = runConsole(console + "board\n");
    const std::string::size_type at = run.out.rfind(PROMPT, run.out.size() - PROMPT.size() - 1);
    return run.out.substr(at + PROMPT.size(), run.out.size() - PROMPT.size() - at - PROMPT.size());
}

TEST(ConsoleTest, BoardShowsTheDiagramTheSideToMoveTheFenAndTheKey) {
    const ProgramRun start = runConsole("board\n");
    expectSameLines(start.out, WELCOME + PROMPT +
                                   "8  r n b q k b n r\n"
                                   "7  p p p p p p p p\n"
                                   "6  . . . . . . . .\n"
                                   "5  . . . . . . . .\n"
                                   "4  . . . . . . . .\n"
                                   "3  . . . . . . . .\n"
                                   "2  P P P P P P P P\n"
                                   "1  R N B Q K B N R\n"
                                   "   a b c d e f g h\n"
                                   "\n"
                                   "White to move\n"
                                   "FEN: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n"
                                   "Key: 0af1ce182bcaf2ad\n" +
                                   PROMPT);
    EXPECT_EQ(start.err, "");
    EXPECT_EQ(boardText("setboard 8/8/8/8/8/8/8/K6k b - - 5 40\n"),
              "8  . . . . . . . .\n"
              "7  . . . . . . . .\n"
              "6  . . . . . . . .\n"
              "5  . . . . . . . .\n"
              "4  . . . . . . . .\n"
              "3  . . . . . . . .\n"
              "2  . . . . . . . .\n"
              "1  K . . . . . . k\n"
              "   a b c d e f g h\n"
              "\n"
              "Black to move\n"
              "FEN: 8/8/8/8/8/8/8/K6k b - - 5 40\n"
              "Key: 59e4fb73572108de\n");
}

// Each case: the position set first ("" for the start), a move line, and the FEN it leads to. The
// board after the moves must print exactly as the same FEN set directly: the diagram, the counters
// and the incremental key against the key from scratch.
struct MoveLine {
    const char* fen;
    const char* line;
    const char* after;
};

TEST(ConsoleTest, MovesPlayAsTheFenTheyLeadTo) {
    const MoveLine cases[] = {
        {"", "move e2e4 e7e5", "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2"},
        {"", "move  g1f3   g8f6 ", "rnbqkb1r/pppppppp/5n2/8/8/5N2/PPPPPPPP/RNBQKB1R w KQkq - 2 2"},
        {"4k3/1P6/8/8/8/8/8/4K2R w K - 0 1", "move e1g1 e8d7 b7b8n", "1N6/3k4/8/8/8/8/8/5RK1 b - - 0 2"},
        {"r3k3/8/8/8/8/8/1p6/R1B1K3 b q - 0 1", "move e8c8 e1e2 b2c1q", "2kr4/8/8/8/8/8/4K3/R1q5 w - - 0 3"},
        {"4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1", "move e2e4 d4e3", "4k3/8/8/8/8/4p3/8/4K3 w - - 0 2"},
    };
    for (const MoveLine& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string setup = *c.fen == '\0' ? "" : std::string("setboard ") + c.fen + "\n";
        const ProgramRun played = runConsole(setup + c.line + "\nboard\n");
        EXPECT_EQ(played.err, "");
        const std::string text = boardText(setup + c.line + "\n");
        EXPECT_NE(text.find(std::string("\nFEN: ") + c.after + "\n"), std::string::npos) << text;
        EXPECT_EQ(text, boardText(std::string("setboard ") + c.after + "\n"));
    }
}

// Each case: the position, a move line with one move that cannot be played, and that move. The
// line is refused whole: nothing on standard output, the move named on the error stream, the board
// as it was.
TEST(ConsoleTest, LineWithAnIllegalMoveIsRefusedWhole) {
    const MoveLine cases[] = {
        {"", "move e2e5", "e2e5"},
        {"", "move e2e4 e7e5 e1e3 b8c6", "e1e3"},
        {"", "move E2E4", "E2E4"},
        {"", "move e2e4 xyz", "xyz"},
        {"", "move f2f3 e7e5 g2g4 d8h4 a2a3", "a2a3"},       // after mate no move is legal
        {"4k3/8/8/8/8/8/4r3/4K3 w - - 0 1", "move e1f2", "e1f2"},     // into check
        {"4k3/8/8/8/8/8/5r2/4K2R w K - 0 1", "move e1g1", "e1g1"},    // castling over an attacked square
        {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "move b7b8", "b7b8"},     // a promotion needs its piece
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "move e1e2 e8e7 e2e3 e3e4", "e3e4"},  // White moves twice
    };
    for (const MoveLine& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string setup = *c.fen == '\0' ? "" : std::string("setboard ") + c.fen + "\n";
        const ProgramRun run = runConsole(setup + c.line + "\n");
        std::string expected = WELCOME + PROMPT;
        if (!setup.empty()) expected += PROMPT;
        expectSameLines(run.out, expected + PROMPT);
        EXPECT_NE(run.err.find(std::string("\"") + c.after + "\""), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(boardText(setup + c.line + "\n"), boardText(setup));
    }
}

// A game on the console board keeps the plies of history the search needs, as one in UCI mode
// does: the longest line is played and searched from, one move more is refused whole.
TEST(ConsoleTest, LongestGameIsPlayedAndSearchedOneMoreMoveIsRefused) {
    const int limit = Board::HISTORY_SIZE - Search::MAX_PLY - 1;
    const char* const cycle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    std::string longest = "move";
    for (int i = 0; i < limit; ++i) longest += std::string(" ") + cycle[i % 4];
    const std::string after = "rnbqkb1r/pppppppp/5n2/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - " + std::to_string(limit) + " " +
                              std::to_string(1 + limit / 2);
    const std::string text = boardText(longest + "\n");
    EXPECT_NE(text.find("\nFEN: " + after + "\n"), std::string::npos) << text;

    {
        // A search reads the end of input as a stop: the session waits for the answer, as a
        // person at the terminal does.
        TempDir dir;
        EngineProcess searched(VARNOLT_BINARY, {"-console"}, dir.path);
        searched.send(longest);
        searched.send("search 3 d");
        const std::vector<std::string> lines =
            searched.readUntil([](const std::string& l) { return l.rfind("Time: ", 0) == 0; });
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                [](const std::string& l) { return l.find(" depth 3 ") != std::string::npos; }));
        EXPECT_EQ(searched.errorText(0), "");
        searched.send("quit");
        EXPECT_EQ(searched.waitExit(), std::optional<int>(0));
    }

    const ProgramRun refused = runConsole(longest + " " + cycle[limit % 4] + "\n");
    EXPECT_NE(refused.err.find("too long"), std::string::npos) << refused.err;
    EXPECT_EQ(boardText(longest + " " + cycle[limit % 4] + "\n"), boardText(""));
}

}  // namespace

namespace {

const std::string CHESS960_HELP =
    "chess960\n"
    "Switches Chess960 on or off, or shows whether it is on.\n"
    "With it on, king and rooks may start anywhere on the first rank: setboard reads\n"
    "the castling rights as rook files (HAha) or as KQkq for the outermost rooks, and\n"
    "divide and search write castling as the king taking its own rook (e1h1).\n"
    "Switching keeps the position on the board.\n"
    "\n"
    "Example:\n"
    "chess960 on\n"
    "setboard bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9\n"
    "divide 2\n"
    "chess960 off\n";

// King on b1 between its rooks: castling both ways, as the king taking the rook.
const std::string DIVIDE_RK5R =
    "b1h1 1\nb1a1 1\na1a2 1\na1a3 1\na1a4 1\na1a5 1\na1a6 1\na1a7 1\na1a8 1\nh1g1 1\nh1f1 1\nh1e1 1\nh1d1 1\n"
    "h1c1 1\nh1h2 1\nh1h3 1\nh1h4 1\nh1h5 1\nh1h6 1\nh1h7 1\nh1h8 1\nb1a2 1\nb1c2 1\nb1c1 1\nb1b2 1\nMoves: 25\n25\n";

}  // namespace

TEST(ConsoleTest, Chess960Commands) {
    const std::string rk5r = "setboard 4k3/8/8/8/8/8/8/RK5R w HA - 0 1";
    const std::string corners = "setboard r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
    const std::string pos1 = "setboard bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9";
    const std::string cornersRest =
        "a1b1 1\na1c1 1\na1d1 1\na1a2 1\na1a3 1\na1a4 1\na1a5 1\na1a6 1\na1a7 1\nh1g1 1\nh1f1 1\nh1h2 1\nh1h3 1\n"
        "h1h4 1\nh1h5 1\nh1h6 1\nh1h7 1\ne1d2 1\ne1f2 1\ne1d1 1\ne1f1 1\ne1e2 1\na1a8 1\nh1h8 1\nMoves: 26\n26\n";
    const Exchange cases[] = {
        {{"chess960"}, {"Chess960 is off.\n"}, false},
        {{"chess960 on", "chess960", "chess960 off"},
         {"Chess960 is on.\n", "Chess960 is on.\n", "Chess960 is off.\n"},
         false},
        {{"chess960 x"}, {""}, true},
        {{"chess960 on off", "chess960"}, {"", "Chess960 is off.\n"}, true},
        {{"chess960 "}, {"Chess960 is off.\n"}, false},  // a trailing space is no word
        {{"chess960on"}, {"Command not found.\n"}, false},
        {{"help chess960"}, {CHESS960_HELP}, false},
        {{"chess960 on", rk5r, "divide 1"}, {"Chess960 is on.\n", "", DIVIDE_RK5R}, false},
        {{"chess960 on", pos1, "perft 3"}, {"Chess960 is on.\n", "", "Time: T\n12189\n"}, false},
        // The switch keeps the position and gives its rights their rooks; the moves and their
        // order stay, only castling is written the other way.
        {{corners, "chess960 on", "divide 1"}, {"", "Chess960 is on.\n", "e1h1 1\ne1a1 1\n" + cornersRest}, false},
        {{"chess960 on", corners, "chess960 off", "divide 1"},
         {"Chess960 is on.\n", "", "Chess960 is off.\n", "e1g1 1\ne1c1 1\n" + cornersRest},
         false},
    };
    for (const Exchange& c : cases) {
        std::string input;
        std::string expected = WELCOME;
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            input += c.lines[i] + "\n";
            expected += PROMPT + c.outputs[i];
        }
        expected += PROMPT;
        SCOPED_TRACE(testing::PrintToString(c.lines));
        const ProgramRun run = runConsole(input);
        expectSameLines(run.out, expected);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(!run.err.empty(), c.errorReport) << run.err;
    }
}

TEST(ConsoleTest, Chess960SearchWritesCastlingAsTheKingTakingItsRook) {
    // The session waits for the answer: a search reads a "quit" sent along with it.
    TempDir dir;
    EngineProcess p(VARNOLT_BINARY, {"-console"}, dir.path);
    p.send("chess960 on");
    p.send("setboard 5k2/8/3P2Q1/8/8/8/7P/6KR w K - 0 1");
    p.send("search 3 d");
    std::string out;
    for (const std::string& l : p.readUntil([](const std::string& l) { return l.rfind("Time: ", 0) == 0; }))
        out += l + "\n";
    EXPECT_NE(out.find("info score mate 1 depth 1 nodes "), std::string::npos) << out;
    EXPECT_NE(out.find(" pv g1h1 \n"), std::string::npos) << out;
    EXPECT_EQ(p.errorText(0), "");
    p.send("quit");
    EXPECT_EQ(p.waitExit(), std::optional<int>(0));
}
