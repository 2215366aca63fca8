#include "main/UciMode.h"

#include <array>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <vector>

#include "board/Move.h"
#include "def/Definitions.h"
#include "main/Book.h"
#include "main/Settings.h"
#include "main/Text.h"
#include "main/Uci.h"

namespace {

const char* const ID_NAME = "id name Varnolt v1.0 JA";
const char* const ID_AUTHOR = "id author the Varnolt developers";

void printLine(const std::string& text) { std::cout << text << std::endl; }

// A setoption size: a decimal integer, or a failure the caller reports.
int optionNumber(const std::string& value) {
    const std::optional<int> number = Text::parseInt(value);
    if (!number) throw std::invalid_argument("\"" + value + "\" is not a decimal integer");
    return *number;
}

}  // namespace

[[noreturn]] void Uci::uci() {
    // The board alone is some hundred kilobytes of history: it lives outside the stack.
    static UciMode mode;
    UciMode::printGreeting();
    std::string line;
    while (reader.readLine(line)) mode.handleLine(line);
    // End of input: the host is gone, which ends the program as "quit" does.
    std::exit(0);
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

UciMode::UciMode() {
    board.setupStart();
    useBook = Settings::getInstance().isUseOwnBook();
}

void UciMode::printGreeting() {
    printLine("");
    printLine(ID_NAME);
    printLine(ID_AUTHOR);
    printLine("option name Hash type spin default 16 min 1 max 512");
    printLine("option name EvalHash type spin default 8 min 1 max 32");
    printLine("option name PawnHash type spin default 8 min 1 max 32");
    printLine("option name Ponder type check default false");
    printLine("option name OwnBook type check default true");
    printLine("option name UCI_Chess960 type check default false");
    printLine("uciok");
}

void UciMode::handleLine(const std::string& line) {
    // The tests do not exclude one another: each line meets all of them in turn.
    if (line == "uci") {
        printLine(ID_NAME);
        printLine(ID_AUTHOR);
        printLine("uciok");
    }
    if (line == "isready") printLine("readyok");
    if (line == "quit") std::exit(0);
    if (Text::startsWith(line, "setoption")) setOption(line);
    if (line == "ucinewgame") newGame();
    if (Text::startsWith(line, "position")) position(line);
    if (Text::startsWith(line, "go")) go(line);
}

void UciMode::setOption(const std::string& line) {
    const std::vector<std::string> words = Text::split(line);
    if (words.size() != 5) return;
    const std::string& name = words[2];
    const std::string& value = words[4];
    Settings& settings = Settings::getInstance();
    try {
        if (name == "Hash") {
            settings.setTranspositionTableSize(optionNumber(value));
        } else if (name == "EvalHash") {
            settings.setEvalTableSize(optionNumber(value));
        } else if (name == "PawnHash") {
            settings.setPawnTableSize(optionNumber(value));
        } else if (name == "Ponder") {
            settings.setPonder(Text::parseBool(value));
        } else if (name == "OwnBook") {
            const bool b = Text::parseBool(value);
            useBook = b;
            settings.setUseOwnBook(b);
        } else if (name == "UCI_Chess960") {
            // Castling is then written as the king taking its own rook, in both directions.
            board.setChess960(Text::parseBool(value));
        }
    } catch (const std::exception& e) {
        std::cerr << "Failure when parsing set option: " << e.what() << std::endl;
    }
}

void UciMode::newGame() {
    Settings& settings = Settings::getInstance();
    settings.getRepTable().clear();
    settings.getTranspositionTable().clear();
    useBook = settings.isUseOwnBook();
    searchDepth = 0;
    moveTime = 0;
}

void UciMode::position(const std::string& line) {
    RepTable& repTable = Settings::getInstance().getRepTable();
    repTable.clear();
    if (line.find("startpos") != std::string::npos) {
        board.setupStart();
    } else {
        const std::string fen = Uci::extractFEN(line);
        if (!fen.empty()) {
            try {
                board.inputFen(fen);
            } catch (const FenError& e) {
                // inputFen commits nothing it cannot read whole: the previous board stays.
                std::cerr << "Error: position fen not read: " << e.what() << std::endl;
            }
        }
        useBook = false;
    }
    for (const std::string& word : Text::split(Uci::extractMoves(line))) {
        if (board.historyIndex + 1 >= GAME_PLY_LIMIT) {
            std::cerr << "Error: the game is too long; moves from " << word << " on were not played." << std::endl;
            break;
        }
        const int move = Uci::receiveMove(word, board);
        if (move != 0) {
            board.makeMove(move);
            repTable.recordRep(board.zobristKey);
        } else {
            printLine("Error in position string. Move " + word + " could not be found.");
        }
    }
}

UciMode::GoLimits UciMode::parseGo(const std::string& line, int& searchDepth, int& moveTime) {
    GoLimits limits;
    const std::string::size_type length = line.size();
    // Each fixed-position check needs the whole of its reach inside the line: "go depth" has
    // no value at the tenth character and so is no depth line.
    if (length >= 3 && line.compare(3, std::string::npos, "infinite") == 0) {
        limits.wtime = INFINITE_TIME;
        limits.btime = INFINITE_TIME;
        limits.infinite = true;
    } else if (length >= 9 && line.compare(3, 5, "depth") == 0) {
        if (const std::optional<int> depth = Text::parseInt(line.substr(9))) searchDepth = *depth;
    } else if (length >= 12 && line.compare(3, 8, "movetime") == 0) {
        if (const std::optional<int> time = Text::parseInt(line.substr(12))) moveTime = *time;
    } else {
        const std::vector<std::string> words = Text::split(line);
        for (std::size_t i = 1; i + 1 < words.size(); ++i) {
            int* target = nullptr;
            if (words[i] == "wtime") target = &limits.wtime;
            else if (words[i] == "btime") target = &limits.btime;
            else if (words[i] == "winc") target = &limits.winc;
            else if (words[i] == "binc") target = &limits.binc;
            if (target == nullptr) continue;
            if (const std::optional<int> value = Text::parseInt(words[i + 1])) *target = *value;
        }
    }
    // Hosts write "go ponder wtime ..." as often as "go wtime ... ponder".
    const std::vector<std::string> words = Text::split(line);
    for (std::size_t i = 1; i < words.size(); ++i)
        if (words[i] == "ponder") limits.ponder = true;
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

int UciMode::chooseMove(const Engine::LineEval& result, Board& board, bool searched) {
    if (isLegal(result.line[0], board)) return result.line[0];
    // A search stopped before its first iteration completed still scored every root move once.
    if (searched && isLegal(Engine::onePlyBestMove, board)) return Engine::onePlyBestMove;
    std::array<Move, 256> moves;
    const int count = board.gen_allLegalMoves(moves.data(), 0);
    return count > 0 ? moves[0].move : 0;
}

void UciMode::go(const std::string& line) {
    const GoLimits limits = parseGo(line, searchDepth, moveTime);
    const bool white = board.toMove == Definitions::WHITE_TO_MOVE;
    const int timeLeft = white ? limits.wtime : limits.btime;
    const int increment = white ? limits.winc : limits.binc;
    Settings& settings = Settings::getInstance();

    // The book first, while it is in use; a book move that is not legal here is searched over.
    // Its keys and moves are those of standard chess: a Chess960 game never asks it.
    Engine::LineEval result;
    Book* book = settings.getBook();
    if (useBook && book != nullptr && !board.chess960) {
        const std::string text = book->getMoveFromBoard(board);
        if (text.empty()) useBook = false;
        else result.line[0] = Uci::receiveMove(text, board);
    }
    const bool searched = result.line[0] == 0;
    if (searched) {
        Engine::stopReceived = false;
        Engine::ponderhitReceived = false;
        try {
            result = Engine::search(board, searchDepth, timeLeft, increment, moveTime, limits.ponder);
        } catch (const std::exception& e) {
            std::cerr << "Error: search failed: " << e.what() << std::endl;
            result = Engine::LineEval();
        }
    }

    // Play the move on our own board and word the answer.
    const int best = chooseMove(result, board, searched);
    int reply = best == result.line[0] ? result.line[1] : 0;
    std::string answer = "bestmove 0000";
    if (best != 0) {
        answer = "bestmove " + Move::inputNotation(best);
        if (board.historyIndex + 1 < GAME_PLY_LIMIT) {
            board.makeMove(best);
            settings.getRepTable().recordRep(board.zobristKey);
            if (!isLegal(reply, board)) reply = 0;
        } else {
            std::cerr << "Error: the game is too long; " << Move::inputNotation(best) << " was not played on the board."
                      << std::endl;
            reply = 0;
        }
        if (settings.getPonder() && reply != 0) answer += " ponder " + Move::inputNotation(reply);
    }

    // While pondering or searching without end, "bestmove" belongs after the host's "stop" (or
    // "ponderhit"): a search that ended on its own, or a book answer, waits for that word here.
    const bool released =
        searched && (Engine::stopReceived || (limits.ponder && Engine::ponderhitReceived));
    if ((limits.ponder || limits.infinite) && !released) {
        std::string held;
        while (true) {
            if (!Uci::reader.readLine(held)) {
                printLine(answer);
                std::exit(0);
            }
            if (held == "stop" || (limits.ponder && held == "ponderhit")) break;
            if (held == "isready") printLine("readyok");
            if (held == "quit") std::exit(0);
            // Anything else is dropped, as it would be during the search.
        }
    }
    printLine(answer);
}
