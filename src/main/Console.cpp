// The console command loop: a small shell over one board and a remembered test-set path.
// UCI mode lives in UciMode.cpp; both read standard input only through Uci::reader.

#include "main/Uci.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "board/Board.h"
#include "board/Evaluation.h"
#include "def/Text.h"
#include "engine/Engine.h"
#include "engine/TimeControl.h"
#include "main/ConsoleBoard.h"
#include "main/ConsoleHost.h"
#include "main/Settings.h"
#include "test/Perft.h"
#include "test/Tests.h"

LineReader Uci::reader(0);

namespace {

#ifdef _WIN32
#define TB_PATH_SEPARATOR_TEXT "\";\""
#else
#define TB_PATH_SEPARATOR_TEXT "\":\""
#endif

// Deeper counts would run for ever anyway; the bound keeps the recursion and the move history
// within their sizes.
constexpr int MAX_PERFT_DEPTH = 1000;

const char* const GENERAL_HELP[] = {
    "quit ................... ->  Exit the program",
    "help ................... ->  Shows this menu",
    "help [command] ......... ->  Further information about a command",
    "",
    "setboard [fen] ......... ->  Set to board to the fen string",
    "testset [path] ......... ->  Define a testset path",
    "",
    "perft <depth <s>> ...... ->  Run a perft check",
    "divide [depth] ......... ->  Run a divide check",
    "",
    "eval ................... ->  Static evaluation breakdown",
    "evalmirror <s> ......... ->  Does a mirror test on the evaluation",
    "",
    "search [value] [d/t] ... ->  Search the position",
    "",
    "runtest [value] [d/t] .. ->  Run the a test on the specified positions",
};

struct CommandHelp {
    const char* key;
    std::vector<const char*> lines;
};

const std::vector<CommandHelp>& commandHelp() {
    static const std::vector<CommandHelp> help = {
        {"help quit", {"quit", "Exits Varnolt."}},
        {"help help", {"help", "Help help help?"}},
        {"help setboard",
         {"setboard", "Sets the board to the fen-position.", "", "Example:",
          "setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"}},
        {"help testset",
         {"testset", "Sets the path to a test set. Can be epd or fen positions. If just the filename",
          "is specified the directory where Varnolt is located will be used.", "", "Example:",
          "testset testpositions.epd", "testset C:\\tests\\testpositions.epd"}},
        {"help perft",
         {"perft", "Runs a perft test. With no option runs a predefined set of positions where",
          "the correct answers are verified. With depth specified will run a perft test",
          "on the current positions to that depth. If s option is used it runs perft",
          "tests on all positions in the file (specified with testset).", "", "Example:", "perft", "perft 10",
          "perft 6 s"}},
        {"help divide",
         {"divide", "Runs a perft test to the specified depth on the current position on the board.",
          "Will display node counts on a move basis (good for debugging).", "", "Example:", "divide 10"}},
        {"help eval",
         {"eval", "Runs a static evaluation on the current position on the board.", "(will not do any search at all)",
          "", "Example:", "eval"}},
        {"help evalmirror",
         {"evalmirror", "Runs a static evaluation of the current position of the board, and also",
          "the position mirrored, reflected and both. The evaluations from these four",
          "positions should be exactly the same (except for sign). If option s",
          "is used it runs it on all positions in the specified file (with testset).", "", "Example:", "evalmirror",
          "evalmirror s"}},
        {"help search",
         {"search", "Runs a search on the current position on the board to either specified",
          "depth (d) or time (t), time is given in miliseconds.", "Output is the uci format.", "", "Example:",
          "search 5 d", "search 2000 t"}},
        {"help runtest",
         {"runtest", "Runs all positions in the specified testset to either depth (d) or time (t),",
          "time is given in miliseconds. If the positions are in the epd format it will",
          "verify the moves and give a total score.", "", "Example:", "runtest 5 d", "runtest 2000 t"}},
        {"help board",
         {"board", "Shows the position on the board as a diagram, rank 8 at the top, with the pieces",
          "as fen letters (white in capitals) and . for an empty square. Below it: the side",
          "to move, the fen and the position key.", "", "Example:", "board"}},
        {"help move",
         {"move", "Plays moves on the board, one after the other, in coordinate notation: from and",
          "to square, a letter for the piece of a promotion, castling as the king's move.",
          "If one of the moves is not legal, none is played and the board is kept.", "", "Example:",
          "move e2e4 e7e5 g1f3", "move e7e8q", "move e1g1"}},
        {"help chess960",
         {"chess960", "Switches Chess960 on or off, or shows whether it is on.",
          "With it on, king and rooks may start anywhere on the first rank: setboard reads",
          "the castling rights as rook files (HAha) or as KQkq for the outermost rooks, and",
          "divide and search write castling as the king taking its own rook (e1h1).",
          "Switching keeps the position on the board.", "", "Example:", "chess960 on",
          "setboard bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", "divide 2",
          "chess960 off"}},
        {"help tbprobe",
         {"tbprobe", "Shows what the Syzygy endgame tables say of the position: win, draw or loss",
          "for the side to move (WDL), the plies to the next capture or pawn move (DTZ) and",
          "the best move by them; or why the position is not in the tables.",
          "tbpath names the folders of the tables, separated by " TB_PATH_SEPARATOR_TEXT
          ", as the SyzygyPath option does.", "", "Example:", "tbpath /usr/share/syzygy",
          "setboard 8/8/8/4k3/8/8/8/R3K3 b - - 0 1", "tbprobe"}},
        {"help tbverify",
         {"tbverify", "Checks the checksum every Syzygy table file ends in, for each file of the",
          "folders of tbpath, or of the folders named (separated as for tbpath): one line a",
          "file, ok or damaged, then the total. A damaged file should be downloaded again.",
          "Run it once after a download; it reads every byte of every file.", "", "Example:",
          "tbverify", "tbverify /usr/share/syzygy"}},
    };
    return help;
}

// A depth or value word: a decimal integer, or a report on the error stream and nothing.
std::optional<int> numberWord(const std::string& word, const char* what) {
    const std::optional<int> value = Text::parseInt(word);
    if (!value) std::cerr << "Error: " << what << " is not a decimal number: \"" << word << "\"" << std::endl;
    return value;
}

bool depthInRange(int depth) {
    if (depth <= MAX_PERFT_DEPTH) return true;
    std::cerr << "Error: depth " << depth << " is above " << MAX_PERFT_DEPTH << std::endl;
    return false;
}

void perftCommand(Board& board, const std::string& line) {
    const std::vector<std::string> words = Text::split(line);
    if (words.size() <= 1) {
        Perft::main();
        return;
    }
    if (words.size() == 3) {
        if (words[2] == "s") std::cout << "Not implemented yet." << std::endl;
        return;
    }
    const std::optional<int> depth = numberWord(words[1], "the depth");
    if (!depth || !depthInRange(*depth)) return;
    // A depth below 1 counts the position itself, as depth 0 does, and says so.
    if (*depth < 1) std::cerr << "Note: perft depth " << *depth << " is below 1; the count is of the position itself" << std::endl;
    const std::int64_t nodes = Perft::perft(board, *depth, false);
    std::cout << nodes << std::endl;
}

void divideCommand(Board& board, const std::string& line) {
    const std::optional<int> depth = numberWord(line.substr(7), "the depth");
    if (!depth || !depthInRange(*depth)) return;
    if (*depth > 0) {
        const std::int64_t nodes = Perft::perft(board, *depth, true);
        std::cout << nodes << std::endl;
    } else {
        std::cout << "Depth needs to be higher than 0," << std::endl;
    }
}

void searchCommand(Engine& engine, Board& board, const std::string& line) {
    const std::vector<std::string> words = Text::split(line);
    if (words.size() < 2) {
        std::cerr << "Error: search needs a value and d (depth) or t (time)" << std::endl;
        return;
    }
    const std::optional<int> value = numberWord(words[1], "the value");
    if (!value) return;
    if (*value <= 0) {
        std::cout << "Depth needs to be higher than 0." << std::endl;
        return;
    }
    const std::string option = words.size() > 2 ? words[2] : "";
    if (option == "t" || option == "d") {
        const std::int64_t start = TimeControl::now();
        Limits limits;
        if (option == "t") {
            limits.movetime = *value;
        } else {
            // Reads "stop", "isready" and "quit" (and the end of input) like a timed search.
            limits.depth = *value;
            limits.pollInput = true;
        }
        if (engine.search(board, limits).quitReceived) Uci::endProgram();
        const std::string tableFault = Settings::getInstance().getTablebases().takeFault();
        if (!tableFault.empty()) std::cout << tableFault << std::endl;
        std::cout << "Time: " << Perft::convertMillis(TimeControl::now() - start) << std::endl;
    } else {
        std::cout << "Missing option. Needs d (depth) or t (time)." << std::endl;
    }
}

void speedCommand(Engine& engine, const std::string& line, std::string::size_type prefixLength, bool ending) {
    const std::optional<int> depth = numberWord(line.substr(prefixLength), "the depth");
    if (!depth) return;
    if (*depth > 0) {
        if (ending) Tests::speedTestEnding(engine, *depth);
        else Tests::speedTest(engine, *depth);
    } else {
        std::cout << "Depth needs to be higher than 0," << std::endl;
    }
}

void chess960Command(Board& board, const std::string& line) {
    const std::vector<std::string> words = Text::split(line);
    if (words.size() == 2 && (words[1] == "on" || words[1] == "off")) {
        board.setChess960(words[1] == "on");
    } else if (words.size() != 1) {
        std::cerr << "Error: chess960 takes on or off: \"" << line << "\"" << std::endl;
        return;
    }
    std::cout << (board.chess960 ? "Chess960 is on." : "Chess960 is off.") << std::endl;
}

void testsetCommand(std::string& testsetPath, const std::string& line) {
    const std::vector<std::string> words = Text::split(line);
    // Without a second word the path is empty, and no file has an empty name.
    const std::string path = words.size() > 1 ? words[1] : "";
    std::error_code error;
    if (!path.empty() && std::filesystem::exists(path, error)) {
        testsetPath = path;
        std::cout << "Test set specified as: " << path << std::endl;
    } else {
        std::cout << "Can't find file: " << path << std::endl;
    }
}

// One console line; false when no command accepts it.
bool handleLine(Engine& engine, Board& board, std::string& testsetPath, const std::string& line) {
    if (line == "xboard") {
        std::cout << "The xboard protocol is not supported as of v1.0 of Varnolt" << std::endl;
    } else if (line == "quit") {
        Uci::endProgram();
    } else if (Text::startsWith(line, "help")) {
        try {
            Uci::displayHelp(line);
        } catch (const std::exception& e) {
            std::cerr << "Error: " << e.what() << std::endl;
        }
    } else if (Text::startsWith(line, "setboard ")) {
        try {
            board.inputFen(line.substr(9));
        } catch (const FenError& e) {
            std::cerr << "Error in FEN, the board is unchanged: " << e.what() << std::endl;
        }
    } else if (Text::startsWith(line, "testset")) {
        testsetCommand(testsetPath, line);
    } else if (line == "uci") {
        Uci::uci();
    } else if (Text::startsWith(line, "perft")) {
        perftCommand(board, line);
    } else if (Text::startsWith(line, "divide ")) {
        divideCommand(board, line);
    } else if (Text::startsWith(line, "search")) {
        searchCommand(engine, board, line);
    } else if (line == "eval") {
        Settings& settings = Settings::getInstance();
        Evaluation(settings.getEvalHash(), settings.getPawnHash()).printEval(board);
    } else if (Text::startsWith(line, "speedtest ")) {
        speedCommand(engine, line, 10, false);
    } else if (Text::startsWith(line, "speedteste ")) {
        speedCommand(engine, line, 11, true);
    } else if (Text::startsWith(line, "evalmirror")) {
        const std::vector<std::string> words = Text::split(line);
        if (words.size() <= 1) Tests::evalMirror(board, Settings::getInstance().getTables());
        else if (words[1] == "s") Tests::evalMirror(testsetPath, Settings::getInstance().getTables());
    } else if (line == "chess960" || Text::startsWith(line, "chess960 ")) {
        chess960Command(board, line);
    } else if (Text::startsWith(line, "runtest")) {
        std::cout << "Not implemented yet." << std::endl;
    } else if (line == "board") {
        std::cout << ConsoleBoard::diagram(board) << std::flush;
    } else if (line == "tbprobe") {
        std::cout << Settings::getInstance().getTablebases().describe(board) << std::endl;
    } else if (line == "tbverify" || Text::startsWith(line, "tbverify ")) {
        const std::string path = line.size() > 9 ? line.substr(9) : Settings::getInstance().getTablebases().path();
        if (path.empty()) {
            std::cerr << "Error: no folders to verify (tbpath sets them, or name them after tbverify)" << std::endl;
        } else {
            int failures = 0;
            for (const std::string& text : Tablebases::verify(Tablebases::foldersOf(path), failures))
                std::cout << text << std::endl;
        }
    } else if (line == "tbpath" || Text::startsWith(line, "tbpath ")) {
        const std::string path = line.size() > 7 ? line.substr(7) : std::string();
        for (const std::string& text : Settings::getInstance().getTablebases().load(path)) std::cout << text << std::endl;
    } else if (line == "move" || Text::startsWith(line, "move ")) {
        const std::string refused = ConsoleBoard::playMoves(board, line.substr(4));
        if (!refused.empty()) std::cerr << "Error: " << refused << std::endl;
    } else {
        return false;
    }
    return true;
}

}  // namespace

void Uci::displayHelp(const std::string& command) {
    const std::vector<std::string> words = Text::split(command);
    if (words.empty()) throw std::invalid_argument("empty help line");
    if (words.size() > 2) throw std::invalid_argument("help takes at most one command: \"" + command + "\"");
    if (words.size() == 1) {
        for (const char* text : GENERAL_HELP) std::cout << text << std::endl;
        std::cout << "Also: board, move and chess960; \"help <command>\" tells more about any command." << std::endl;
        return;
    }
    for (const CommandHelp& help : commandHelp()) {
        if (command != help.key) continue;
        for (const char* text : help.lines) std::cout << text << std::endl;
        return;
    }
    std::cerr << "Error: there is no help for \"" << words[1] << "\"; \"help\" lists the commands" << std::endl;
}

void Uci::endProgram() {
    std::cout.flush();
    std::cerr.flush();
    std::exit(0);
}

void Uci::lineInput() {
    // The console's search: one thread, reporting to the console. The loop never returns, so
    // these live as long as the program, like the board.
    ConsoleHost host(reader);
    Engine engine(Settings::getInstance().getTables(), host);
    engine.useTablebases(&Settings::getInstance().getTablebases());
    Board board;
    board.setupStart();
    std::string testsetPath;

    std::cout << "\nWelcome to Varnolt v1.0 JA. Type 'help' for commands." << std::endl;
    std::string line;
    while (true) {
        std::cout << "\n->" << std::flush;
        // The end of input ends the program as "quit" does.
        if (!reader.readLine(line)) endProgram();
        handleConsoleLine(engine, board, testsetPath, line);
    }
}

void Uci::handleConsoleLine(Engine& engine, Board& board, std::string& testsetPath, const std::string& line) {
    bool handled = false;
    try {
        handled = handleLine(engine, board, testsetPath, line);
    } catch (const std::exception& e) {
        // A command of the harness that fails on its input does not end the console.
        std::cerr << "Error: " << e.what() << std::endl;
        handled = true;
    }
    if (!handled) std::cout << "Command not found." << std::endl;
}
