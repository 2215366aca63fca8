#include "main/UciMode.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "board/Evaluation.h"
#include "board/Move.h"
#include "def/Definitions.h"
#include "def/Text.h"
#include "engine/TimeControl.h"
#include "engine/WinRateModel.h"
#include "main/Book.h"
#include "main/ConsoleBoard.h"
#include "main/Settings.h"
#include "main/Uci.h"
#include "test/Perft.h"

namespace {

const char* const ID_NAME = "id name Varnolt v1.0 JA";
const char* const ID_AUTHOR = "id author the Varnolt developers";

void printLine(const std::string& text) { std::cout << text << std::endl; }

// A line the host wrote but the main loop does not read: one that comes while a search is held
// or a weaker level waits. Read with its separators made single, as the main loop reads.
bool readCommand(std::string& line) {
    if (!Uci::reader.readLine(line)) return false;
    line = Text::singleSpaced(line);
    return true;
}

// Perft counts of a "go perft" line no deeper than the console counts.
constexpr int MAX_PERFT_DEPTH = 1000;

// A setoption size: a decimal integer, or a failure the caller reports.
int optionNumber(const std::string& value) {
    const std::optional<int> number = Text::parseInt(value);
    if (!number) throw std::invalid_argument("\"" + value + "\" is not a decimal integer");
    return *number;
}

// The "debug on" report of a "go": see UciMode::debug.
std::string decisionLine(const Limits& search, bool infinite) {
    const std::string budget = TimeControl::usesClock(search) ? std::to_string(TimeControl::budgetFor(search)) : "none";
    return "info string go budget " + budget + " depth " + std::to_string(search.depth) + " nodes " +
           std::to_string(search.nodes) + " mate " + std::to_string(search.mate) + " movetime " +
           std::to_string(search.movetime) + " ponder " + (search.ponder ? "1" : "0") + " infinite " +
           (infinite ? "1" : "0");
}

// A check option's value: "true" or "false" in any case. Any other word reads as false, as it
// always has, and is reported.
bool optionCheck(const std::string& name, const std::string& value) {
    const bool on = Text::parseBool(value);
    if (!on && !Text::sameName(value, "false"))
        std::cerr << "Failure when parsing set option: " << name << " takes true or false, not \"" << value
                  << "\"; read as false" << std::endl;
    return on;
}

// The castling field of a FEN the board reads in standard chess: true when it holds rights that
// only Chess960 reads, rooks named by their files, or a right of a king that stands on its first
// rank away from the e-file.
bool chess960OnlyCastling(const std::string& fen, const Board& board) {
    const std::vector<std::string> fields = Text::split(fen);
    if (fields.size() < 3) return false;
    using D = Definitions;
    for (const char c : fields[2]) {
        if ((c >= 'A' && c <= 'H') || (c >= 'a' && c <= 'h')) return true;
        const bool white = c == 'K' || c == 'Q';
        if (!white && c != 'k' && c != 'q') continue;
        const int firstRank = white ? 0 : 112;
        const int king = white ? D::W_KING : D::B_KING;
        for (int file = 0; file < 8; ++file)
            if (file != 4 && board.boardArray[firstRank + file] == king) return true;
    }
    return false;
}

}  // namespace

[[noreturn]] void Uci::uci() {
    // The board alone is some hundred kilobytes of history: it lives outside the stack.
    static UciMode mode;
    UciMode::printGreeting();
    // The greeting has answered a "uci" that is the first line the program reads. From the
    // console, the "uci" that led here was that line: a later one gets the whole answer.
    mode.greetingAnswersUci = reader.linesRead() == 0;
    // Every line read from here on passes the Debug Log File option's log (open or not).
    reader.echoTo(&mode.debugLog);
    std::string line;
    while (reader.readLine(line)) mode.handleLine(line);
    // End of input: the host is gone, which ends the program as "quit" does.
    endProgram();
}

std::string Uci::extractFEN(const std::string& line) {
    const std::vector<std::string> words = Text::split(line);
    if (words.size() < 6) {
        printLine("Error: position fen command faulty");
        return "";
    }
    std::string fen;
    for (int i = 2; i < 6; ++i) fen += words[i] + " ";
    // Only the counters come after the four fields; with no room for both, the text keeps its
    // trailing space and the counters keep their values. A host that sends the four fields alone
    // goes on with " moves ": those words are moves, not counters.
    if (words.size() >= 8 && words[6] != "moves" && words[7] != "moves") fen += words[6] + " " + words[7];
    return fen;
}

std::string Uci::extractMoves(const std::string& line) {
    static const std::string MARKER = " moves ";
    const std::string::size_type at = line.find(MARKER);
    if (at == std::string::npos) return "";
    return line.substr(at + MARKER.size());
}

int Uci::receiveMove(const std::string& text, Board& board) {
    std::array<Move, 256> moves;
    const int count = board.gen_allLegalMoves(moves.data(), 0);
    for (int i = 0; i < count; ++i)
        if (Move::inputNotation(moves[i].move) == text) return moves[i].move;
    return 0;
}

UciMode::UciMode() : host(Uci::reader), engine(Settings::getInstance().getTables(), host) {
    engine.useTablebases(&Settings::getInstance().getTablebases());
    board.setupStart();
    useBook = Settings::getInstance().isUseOwnBook();
}

void UciMode::printGreeting() {
    printLine("");
    printUciAnswer();
}

void UciMode::printUciAnswer() {
    printLine(ID_NAME);
    printLine(ID_AUTHOR);
    printLine("option name Hash type spin default " + std::to_string(Settings::TT_DEFAULT) + " min " +
              std::to_string(Settings::TT_MIN) + " max " + std::to_string(Settings::TT_MAX));
    printLine("option name EvalHash type spin default 8 min 1 max 32");
    printLine("option name PawnHash type spin default 8 min 1 max 32");
    printLine("option name Ponder type check default false");
    printLine("option name OwnBook type check default true");
    printLine("option name Move Overhead type spin default " + std::to_string(Settings::OVERHEAD_DEFAULT) + " min " +
              std::to_string(Settings::OVERHEAD_MIN) + " max " + std::to_string(Settings::OVERHEAD_MAX));
    printLine("option name MultiPV type spin default 1 min 1 max " + std::to_string(MULTIPV_MAX));
    printLine("option name Clear Hash type button");
    printLine("option name UCI_LimitStrength type check default false");
    printLine("option name UCI_Elo type spin default " + std::to_string(Strength::ELO_DEFAULT) + " min " +
              std::to_string(Strength::ELO_MIN) + " max " + std::to_string(Strength::ELO_MAX));
    printLine("option name UCI_Chess960 type check default false");
    printLine("option name Threads type spin default 1 min " + std::to_string(Engine::THREADS_MIN) + " max " +
              std::to_string(Engine::THREADS_MAX));
    printLine(std::string("option name Book File type string default ") + Book::FILE_NAME);
    // Announced by every build, so that a GUI's settings carry over; a build without the tables
    // says so when a path is set.
    printLine("option name SyzygyPath type string default <empty>");
    printLine("option name SyzygyProbeDepth type spin default " + std::to_string(Tablebases::PROBE_DEPTH_DEFAULT) +
              " min " + std::to_string(Tablebases::PROBE_DEPTH_MIN) + " max " +
              std::to_string(Tablebases::PROBE_DEPTH_MAX));
    printLine("option name Syzygy50MoveRule type check default true");
    printLine("option name SyzygyProbeLimit type spin default " + std::to_string(Tablebases::PROBE_LIMIT_DEFAULT) +
              " min " + std::to_string(Tablebases::PROBE_LIMIT_MIN) + " max " +
              std::to_string(Tablebases::PROBE_LIMIT_MAX));
    printLine("option name UCI_AnalyseMode type check default false");
    printLine("option name Skill Level type spin default " + std::to_string(Strength::SKILL_MAX) + " min " +
              std::to_string(Strength::SKILL_MIN) + " max " + std::to_string(Strength::SKILL_MAX));
    printLine("option name Debug Log File type string default <empty>");
    printLine("option name UCI_ShowWDL type check default false");
    printLine("uciok");
}

void UciMode::handleLine(const std::string& read) {
    // The protocol's words, whatever the spaces and tabs between them and around them.
    const std::string line = Text::singleSpaced(read);
    const bool firstLine = greetingAnswersUci;
    greetingAnswersUci = false;
    // The tests do not exclude one another: each line meets all of them in turn.
    bool known = false;
    if (line == "uci") {
        if (!firstLine) printUciAnswer();
        known = true;
    }
    if (line == "isready") {
        printLine("readyok");
        known = true;
    }
    if (line == "quit") Uci::endProgram();
    if (line == "debug on") {
        debug = true;
        known = true;
    }
    if (line == "debug off") {
        debug = false;
        known = true;
    }
    if (Text::startsWith(line, "setoption")) {
        setOption(line);
        known = true;
    }
    if (line == "ucinewgame") {
        newGame();
        known = true;
    }
    if (Text::startsWith(line, "position")) {
        position(line);
        known = true;
    }
    if (Text::startsWith(line, "go")) {
        go(line);
        known = true;
    }
    // For a person at the pipe, and for pages that show the position: the console's diagram (with
    // the FEN and the key) and its evaluation breakdown.
    if (line == "d") {
        std::cout << ConsoleBoard::diagram(board) << std::flush;
        known = true;
    }
    if (line == "eval") {
        Settings& settings = Settings::getInstance();
        Evaluation(settings.getEvalHash(), settings.getPawnHash()).printEval(board);
        known = true;
    }
    // Commands of the protocol with nothing to do here, and blank lines, pass silently; anything
    // else is named on the error stream, which hosts keep apart from the answers.
    if (!known && !line.empty() && line != "stop" && line != "ponderhit" &&
        line.rfind("register", 0) != 0)
        std::cerr << "Unknown command: \"" << line << "\"" << std::endl;
}

bool UciMode::parseSetOption(const std::string& line, std::string& name, std::string& value, std::size_t& valueWords) {
    const std::vector<std::string> words = Text::split(line);
    name.clear();
    value.clear();
    valueWords = 0;
    if (words.size() >= 3 && words[1] == "name") {
        std::size_t i = 2;
        for (; i < words.size() && words[i] != "value"; ++i) name += (name.empty() ? "" : " ") + words[i];
        for (++i; i < words.size(); ++i, ++valueWords) value += (value.empty() ? "" : " ") + words[i];
        return true;
    }
    if (words.size() != 5) return false;
    name = words[2];
    value = words[4];
    valueWords = 1;
    return true;
}

void UciMode::setOption(const std::string& line) {
    // The helpers of the last search may still be unwinding, and an option may change the tables
    // they search with.
    engine.waitForHelpers();
    Settings& settings = Settings::getInstance();
    std::string name;
    std::string value;
    std::size_t valueWords = 0;
    if (!parseSetOption(line, name, value, valueWords)) {
        std::cerr << "Failure when parsing set option: \"" << line << "\" names no option" << std::endl;
        return;
    }
    try {
        // Every option but a string takes one word.
        if (valueWords > 1 && !Text::sameName(name, "Book File") && !Text::sameName(name, "SyzygyPath") &&
            !Text::sameName(name, "Debug Log File"))
            throw std::invalid_argument(name + " takes one word, not \"" + value + "\"");
        if (Text::sameName(name, "Hash")) {
            settings.setTranspositionTableSize(optionNumber(value));
        } else if (Text::sameName(name, "EvalHash")) {
            settings.setEvalTableSize(optionNumber(value));
        } else if (Text::sameName(name, "PawnHash")) {
            settings.setPawnTableSize(optionNumber(value));
        } else if (Text::sameName(name, "Threads")) {
            engine.setThreads(optionNumber(value));
        } else if (Text::sameName(name, "Ponder")) {
            settings.setPonder(optionCheck("Ponder", value));
        } else if (Text::sameName(name, "OwnBook")) {
            const bool b = optionCheck("OwnBook", value);
            useBook = b;
            ownBookOption = b;
            bookWanted = b;
            if (b) missingBookReported = false;
            settings.setUseOwnBook(b);
        } else if (Text::sameName(name, "Book File")) {
            // The old book is closed; the new file is opened when OwnBook is on, and asked from
            // the next "go" on.
            Book::setFileName(value);
            settings.setUseOwnBook(ownBookOption);
            useBook = settings.isUseOwnBook();
            bookWanted = ownBookOption;
            bookRefusalReported = false;
            missingBookReported = false;
        } else if (Text::sameName(name, "UCI_Chess960")) {
            // Castling is then written as the king taking its own rook, in both directions.
            board.setChess960(optionCheck("UCI_Chess960", value));
        } else if (Text::sameName(name, "Move Overhead")) {
            settings.setMoveOverhead(optionNumber(value));
        } else if (Text::sameName(name, "MultiPV")) {
            const int lines = optionNumber(value);
            if (lines < 1 || lines > MULTIPV_MAX)
                throw std::invalid_argument("MultiPV must be between 1 and " + std::to_string(MULTIPV_MAX));
            multiPV = lines;
        } else if (Text::sameName(name, "UCI_LimitStrength")) {
            strength.limited = optionCheck("UCI_LimitStrength", value);
        } else if (Text::sameName(name, "UCI_Elo")) {
            strength.setElo(optionNumber(value));
        } else if (Text::sameName(name, "UCI_AnalyseMode")) {
            analyseMode = optionCheck("UCI_AnalyseMode", value);
        } else if (Text::sameName(name, "Skill Level")) {
            strength.setSkill(optionNumber(value));
        } else if (Text::sameName(name, "Debug Log File")) {
            // GUIs send the announced default for "no file".
            const std::string path = value == "<empty>" ? std::string() : value;
            if (!debugLog.open(path))
                throw std::invalid_argument("Debug Log File: \"" + path +
                                            "\" cannot be opened for writing; nothing is logged");
        } else if (Text::sameName(name, "Skill Seed")) {
            // Not announced: fixes the weaker levels' choices, so that tests can repeat them.
            const std::optional<std::int64_t> seed = Text::parseInt64(value);
            if (!seed || *seed < 0) throw std::invalid_argument("\"" + value + "\" is not a seed");
            strength.setSeed(static_cast<std::uint64_t>(*seed));
        } else if (Text::sameName(name, "SyzygyPath")) {
            // GUIs send the announced default for "no path".
            const std::string path = value == "<empty>" ? std::string() : value;
            for (const std::string& text : settings.getTablebases().load(path)) printLine(text);
        } else if (Text::sameName(name, "SyzygyProbeDepth")) {
            settings.getTablebases().setProbeDepth(optionNumber(value));
        } else if (Text::sameName(name, "Syzygy50MoveRule")) {
            settings.getTablebases().setRule50(optionCheck("Syzygy50MoveRule", value));
        } else if (Text::sameName(name, "SyzygyProbeLimit")) {
            settings.getTablebases().setProbeLimit(optionNumber(value));
        } else if (Text::sameName(name, "UCI_ShowWDL")) {
            host.showWdl = optionCheck("UCI_ShowWDL", value);
        } else if (Text::sameName(name, "Clear Hash")) {
            settings.clearHash();
            // A fresh program's search: nothing of the last one is left.
            engine.forgetSearches();
        } else {
            throw std::invalid_argument("there is no option \"" + name + "\"");
        }
    } catch (const std::exception& e) {
        std::cerr << "Failure when parsing set option: " << e.what() << std::endl;
    }
}

void UciMode::newGame() {
    engine.waitForHelpers();
    Settings& settings = Settings::getInstance();
    settings.getRepTable().clear();
    gameKeys.clear();
    settings.getTranspositionTable().clear();
    useBook = settings.isUseOwnBook();
    bookWanted = ownBookOption;
    bookRefusalReported = false;
}

void UciMode::position(const std::string& line) {
    Settings::getInstance().getRepTable().clear();
    gameKeys.clear();
    if (line.find("startpos") != std::string::npos) {
        board.setupStart();
    } else {
        const std::string fen = Uci::extractFEN(line);
        if (!fen.empty()) {
            try {
                board.inputFen(fen);
                if (!board.chess960 && chess960OnlyCastling(fen, board))
                    std::cerr << "Warning: the castling rights \"" << Text::split(fen)[2]
                              << "\" are read only in Chess960, and UCI_Chess960 is off: they do not castle here"
                              << std::endl;
            } catch (const FenError& e) {
                // inputFen commits nothing it cannot read whole: the previous board stays.
                std::cerr << "Error: position fen not read: " << e.what() << std::endl;
            }
        }
        useBook = false;
        bookWanted = false;
    }
    for (const std::string& word : Text::split(Uci::extractMoves(line))) {
        const int move = Uci::receiveMove(word, board);
        if (move != 0) playGameMove(move);
        else printLine("Error in position string. Move " + word + " could not be found.");
    }
}

void UciMode::playGameMove(int move) {
    // The search takes back only its own moves: the game's are forgotten when room runs out.
    if (board.historyIndex + 1 >= GAME_PLY_LIMIT) board.forgetHistory();
    board.makeMove(move);
    RepTable& repTable = Settings::getInstance().getRepTable();
    // No position before a capture or a pawn move can come again: a long game keeps only those
    // after the last one.
    if (board.movesFifty == 0 && gameKeys.size() >= GAME_KEYS_KEPT) forgetGameKeys();
    if (repTable.repExists(board.zobristKey)) return;
    repTable.recordRep(board.zobristKey);
    gameKeys.push_back(board.zobristKey);
}

void UciMode::forgetGameKeys() {
    RepTable& repTable = Settings::getInstance().getRepTable();
    // Last in, first out, as the table's removal needs.
    for (auto key = gameKeys.rbegin(); key != gameKeys.rend(); ++key) repTable.removeRep(*key);
    gameKeys.clear();
}

UciMode::GoLimits UciMode::parseGo(const std::string& line) {
    GoLimits limits;
    const std::vector<std::string> words = Text::split(line);
    if (words.empty() || words[0] != "go") return limits;
    bool inSearchMoves = false;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& word = words[i];
        const bool hasValue = i + 1 < words.size();
        int* target = nullptr;
        bool* given = nullptr;  // set when the value was read
        if (word == "wtime") target = &limits.wtime, given = &limits.wtimeGiven;
        else if (word == "btime") target = &limits.btime, given = &limits.btimeGiven;
        else if (word == "winc") target = &limits.winc;
        else if (word == "binc") target = &limits.binc;
        else if (word == "movestogo") target = &limits.movestogo;
        else if (word == "depth") target = &limits.depth;
        else if (word == "movetime") target = &limits.movetime, given = &limits.movetimeGiven;
        else if (word == "mate") target = &limits.mate;
        if (target != nullptr || word == "nodes" || word == "ponder" || word == "infinite" || word == "searchmoves")
            inSearchMoves = false;
        if (word == "depth" || word == "nodes" || word == "mate" || word == "infinite" || word == "searchmoves")
            limits.analysis = true;
        if (target != nullptr) {
            if (!hasValue) continue;
            if (const std::optional<int> value = Text::parseInt(words[i + 1])) {
                *target = *value;
                if (given != nullptr) *given = true;
                ++i;
            }
        } else if (word == "nodes") {
            if (!hasValue) continue;
            if (const std::optional<std::int64_t> value = Text::parseInt64(words[i + 1])) {
                limits.nodes = *value;
                ++i;
            }
        } else if (word == "ponder") {
            limits.ponder = true;
        } else if (word == "infinite") {
            limits.infinite = true;
        } else if (word == "searchmoves") {
            inSearchMoves = true;
        } else if (inSearchMoves && !word.empty()) {
            limits.searchmoves.push_back(word);
        }
    }
    if (limits.infinite) {
        // No clock: both sides get the time of a search without end.
        limits.wtime = INFINITE_TIME;
        limits.btime = INFINITE_TIME;
        limits.wtimeGiven = false;
        limits.btimeGiven = false;
    }
    return limits;
}

bool UciMode::isLegal(int move, Board& board) {
    if (move == 0) return false;
    std::array<Move, 256> moves;
    const int count = board.gen_allLegalMoves(moves.data(), 0);
    for (int i = 0; i < count; ++i)
        if (moves[i].move == move) return true;
    return false;
}

int UciMode::chooseWeakerMove(const SearchResult& searched, LineEval& line) {
    if (searched.lineCount == 0) return 0;
    const int chosen = strength.chooseLine(searched.lines.data(), searched.lineCount);
    line = searched.lines[chosen];
    return chosen;
}

void UciMode::waitLikeASearch(const SearchResult& searched) {
    const std::int64_t until = searched.startTime + static_cast<std::int64_t>(searched.budget) * 3 / 4;
    std::string line;
    while (true) {
        const std::int64_t left = until - TimeControl::now();
        if (left <= 0) return;
        if (!Uci::reader.lineWaiting(static_cast<int>(std::min<std::int64_t>(left, 1000)))) continue;
        if (!readCommand(line) || line == "stop") return;
        if (line == "isready") printLine("readyok");
        if (line == "quit") Uci::endProgram();
        // Anything else is dropped, as it would be during the search.
    }
}

int UciMode::ponderReply(Board& board) {
    const int stored = Settings::getInstance().getTranspositionTable().getMove(board.zobristKey);
    if (isLegal(stored, board)) return stored;
    std::array<Move, 256> moves;
    const int count = board.gen_allLegalMoves(moves.data(), 0);
    return count > 0 ? moves[0].move : 0;
}

int UciMode::chooseMove(const LineEval& line, Board& position, const SearchResult* searched) {
    if (isLegal(line.line[0], position)) return line.line[0];
    // A search stopped before its first iteration completed: the best of the root moves it scored,
    // else its first root move (within any searchmoves).
    if (searched != nullptr && isLegal(searched->onePlyBestMove, position)) return searched->onePlyBestMove;
    if (searched != nullptr && isLegal(searched->firstRootMove, position)) return searched->firstRootMove;
    std::array<Move, 256> moves;
    const int count = position.gen_allLegalMoves(moves.data(), 0);
    return count > 0 ? moves[0].move : 0;
}

void UciMode::perft(const std::string& depthText) {
    const std::optional<int> depth = Text::parseInt(depthText);
    if (!depth || *depth > MAX_PERFT_DEPTH) {
        std::cerr << "Error: go perft takes a depth, a decimal number up to " << MAX_PERFT_DEPTH << ", not \""
                  << depthText << "\"" << std::endl;
        return;
    }
    std::int64_t total = 1;  // below depth 1, the position itself
    if (*depth >= 1) {
        std::array<Move, Perft::MOVES_PER_PLY> moves;
        std::array<std::int64_t, Perft::MOVES_PER_PLY> counts;
        const int n = Perft::divideCounts(board, *depth, moves.data(), counts.data());
        total = 0;
        for (int i = 0; i < n; ++i) {
            printLine(Move::inputNotation(moves[i].move) + ": " + std::to_string(counts[i]));
            total += counts[i];
        }
    }
    printLine("");
    printLine("Nodes searched: " + std::to_string(total));
}

// A position without a legal move is decided: mated is a certain loss, stalemate a certain draw.
std::string UciMode::noMoveText() const {
    if (board.isInCheck()) return host.showWdl ? "info depth 0 score mate 0 wdl 0 0 1000" : "info depth 0 score mate 0";
    return host.showWdl ? "info depth 0 score cp 0 wdl 0 1000 0" : "info depth 0 score cp 0";
}

bool UciMode::bookAnswers(const GoLimits& limits) const {
    return (limits.wtimeGiven || limits.btimeGiven || limits.movetimeGiven) && !limits.analysis &&
           limits.searchmoves.empty() && multiPV == 1 && !analyseMode;
}

void UciMode::go(const std::string& line) {
    // The clock of the move runs from here, whatever the engine still has to do before it
    // searches (the helpers of the last search may still be unwinding).
    const std::int64_t received = TimeControl::now();
    // "go perft N": counts, and no move.
    const std::vector<std::string> words = Text::split(line);
    if (words.size() >= 2 && words[0] == "go" && words[1] == "perft") {
        perft(words.size() >= 3 ? words[2] : "");
        return;
    }
    const GoLimits limits = parseGo(line);
    const Limits search = searchLimits(limits, received);

    if (debug) printLine(decisionLine(search, limits.infinite));

    // The book first, while it is in use, for a move of a game (see bookAnswers); a book move
    // that is not legal here is searched over. The book's keys and moves are those of standard
    // chess: a Chess960 game never asks it.
    LineEval result;
    // Said just before the answer it explains.
    std::string bookNote;
    askBook(limits, result, bookNote);
    const bool searched = result.line[0] == 0;
    SearchOutcome outcome;
    if (searched) outcome = searchMove(search, limits, result);

    const std::string answer = answerText(result, searched, outcome.searched);
    // While pondering or searching without end, "bestmove" belongs after the host's "stop" (or
    // "ponderhit"): a search that ended on its own, or a book answer, waits for that word here.
    const bool released = searched && (outcome.stopReceived || (limits.ponder && outcome.ponderhitReceived));
    if ((limits.ponder || limits.infinite) && !released) waitForRelease(limits, bookNote, answer);
    if (!bookNote.empty()) printLine(bookNote);
    printLine(answer);
}

Limits UciMode::searchLimits(const GoLimits& limits, std::int64_t received) {
    const bool white = board.toMove == Definitions::WHITE_TO_MOVE;
    Settings& settings = Settings::getInstance();
    Limits search;
    search.depth = limits.depth;
    search.timeLeft = white ? limits.wtime : limits.btime;
    search.increment = white ? limits.winc : limits.binc;
    search.clockGiven = white ? limits.wtimeGiven : limits.btimeGiven;
    search.movetime = limits.movetime;
    // "movetime 0" (or less): at once, with the first iteration's move.
    if (limits.movetimeGiven && limits.movetime <= 0) {
        search.movetime = 0;
        search.depth = 1;
    }
    search.movesToGo = limits.movestogo;
    search.nodes = limits.nodes;
    search.mate = limits.mate;
    search.ponder = limits.ponder;
    search.safeClock = true;
    search.moveOverhead = settings.getMoveOverhead();
    search.pollInput = true;
    search.startTime = received;
    search.reportsExtras = true;
    search.multiPV = multiPV;
    if (strength.weakened()) {
        // A level: a node budget and several lines to choose from, of which the host sees the
        // lines MultiPV asks for.
        search.multiPV = std::max(multiPV, Strength::LINES);
        search.linesShown = multiPV;
        const std::int64_t budget = Strength::nodesFor(strength.levelElo());
        search.nodes = search.nodes > 0 ? std::min(search.nodes, budget) : budget;
    }
    for (const std::string& text : limits.searchmoves) {
        const int move = Uci::receiveMove(text, board);
        if (move == 0) {
            std::cerr << "Error: searchmoves: " << text << " is not a legal move here; it is left out." << std::endl;
        } else if (search.searchMovesCount < Search::ROW_SIZE) {
            search.searchMoves[search.searchMovesCount++] = move;
        }
    }
    return search;
}

void UciMode::askBook(const GoLimits& limits, LineEval& result, std::string& bookNote) {
    Book* book = Settings::getInstance().getBook();
    if (book == nullptr && ownBookOption && !bookRefusalReported && !Book::refusal().empty()) {
        // Once per game: the file is there but is no book, so it is not used.
        const std::string& why = Book::refusal();
        printLine("info string " + why);
        std::cerr << "Warning: " << why << std::endl;
        bookRefusalReported = true;
    }
    const bool gameMove = bookAnswers(limits) && !board.chess960;
    if (book == nullptr && bookWanted && gameMove && !missingBookReported && Book::refusal().empty()) {
        // Once: OwnBook is on and the book is simply not there, which is otherwise silent.
        std::error_code error;
        const std::filesystem::path where = std::filesystem::absolute(Book::fileName(), error);
        printLine("info string OwnBook is on, but there is no book file " +
                  (error ? Book::fileName() : where.string()) + ": every move is searched");
        missingBookReported = true;
    }
    if (useBook && book != nullptr && gameMove) {
        const Book::Choice choice = book->getChoiceFromBoard(board);
        if (choice.text.empty()) {
            useBook = false;
        } else {
            result.line[0] = Uci::receiveMove(choice.text, board);
            if (result.line[0] != 0)
                bookNote = "info string book move " + choice.text + " weight " + std::to_string(choice.weight) +
                           " of " + std::to_string(choice.total);
        }
    }
}

UciMode::SearchOutcome UciMode::searchMove(const Limits& search, const GoLimits& limits, LineEval& result) {
    SearchOutcome outcome;
    try {
        host.rootPhase = WinRateModel::phase(board);
        outcome.searched = &engine.search(board, search);
        // "quit" during the search: no answer, the program ends.
        if (outcome.searched->quitReceived) Uci::endProgram();
        const std::string tableFault = Settings::getInstance().getTablebases().takeFault();
        if (!tableFault.empty()) printLine(tableFault);
        result = outcome.searched->best;
        outcome.stopReceived = outcome.searched->stopReceived;
        outcome.ponderhitReceived = outcome.searched->ponderhitReceived;
    } catch (const std::exception& e) {
        std::cerr << "Error: search failed: " << e.what() << std::endl;
        result = LineEval();
    }
    if (strength.weakened() && outcome.searched != nullptr) {
        const SearchResult& searched = *outcome.searched;
        const int chosen = chooseWeakerMove(searched, result);
        // A line the host was not shown is shown now, as the first: the move played is always
        // one of the lines shown.
        if (chosen >= multiPV)
            host.reportLine({result, searched.completedDepth, multiPV > 1 ? 1 : 0, searched.nodes,
                             TimeControl::now() - searched.startTime, searched.tablebaseRoot});
        if (!limits.ponder && !limits.infinite && !outcome.stopReceived && (search.clockGiven || search.movetime != 0))
            waitLikeASearch(searched);
    }
    return outcome;
}

std::string UciMode::answerText(const LineEval& result, bool searched, const SearchResult* searchedResult) {
    // The board stays the host's position: the move is made only to check the reply, which must
    // be legal after it, and taken back.
    const int best = chooseMove(result, board, searched ? searchedResult : nullptr);
    // Mated or stalemated: the score the position has, as a search's last report, before the
    // answer that has no move.
    if (best == 0) printLine(noMoveText());
    int reply = best == result.line[0] ? result.line[1] : 0;
    std::string answer = "bestmove 0000";
    if (best != 0) {
        answer = "bestmove " + Move::inputNotation(best);
        if (Settings::getInstance().getPonder()) {
            board.makeMove(best);
            if (!isLegal(reply, board)) reply = 0;
            // A line cut to one move still gets a reply to ponder on.
            if (reply == 0 && searched) reply = ponderReply(board);
            board.unmakeMove(best);
            if (reply != 0) answer += " ponder " + Move::inputNotation(reply);
        }
    }
    return answer;
}

void UciMode::waitForRelease(const GoLimits& limits, const std::string& bookNote, const std::string& answer) {
    std::string held;
    while (true) {
        if (!readCommand(held)) {
            if (!bookNote.empty()) printLine(bookNote);
            printLine(answer);
            Uci::endProgram();
        }
        if (held == "stop" || (limits.ponder && held == "ponderhit")) break;
        if (held == "isready") printLine("readyok");
        if (held == "quit") Uci::endProgram();
        // Anything else is dropped, as it would be during the search.
    }
}
