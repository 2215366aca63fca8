#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/Board.h"
#include "engine/Engine.h"
#include "engine/SearchTypes.h"
#include "main/DebugLog.h"
#include "main/Strength.h"
#include "main/UciHost.h"

// The state of UCI mode and its handling of one input line. Uci::uci() keeps one of these for the
// rest of the program's life and feeds it every line read while no search runs.
//
// Each "go" stands alone: no limit of one carries into the next. The board is the position the
// host's last "position" line set: a "go" answers on it and leaves it so, and a second "go" searches
// the same position again.
//
// A game of any length is kept: the board forgets the moves it will never take back once its
// history is nearly full, and once the repetition table holds GAME_KEYS_KEPT of the game's
// positions, the next capture or pawn move drops the ones before it, which cannot come again.
class UciMode {
public:
    // "go infinite" hands the search this much time on both clocks.
    static constexpr int INFINITE_TIME = 99990000;
    // Game moves stay below this many plies of history, so that the search path always fits
    // behind them: a longer game goes on with the board's history forgotten.
    static constexpr int GAME_PLY_LIMIT = Board::HISTORY_SIZE - Search::MAX_PLY;
    static constexpr std::size_t GAME_KEYS_KEPT = 1024;

    // The limits of one "go" line; every value not on the line is 0.
    struct GoLimits {
        int wtime = 0;
        int btime = 0;
        int winc = 0;
        int binc = 0;
        bool wtimeGiven = false;
        bool btimeGiven = false;
        int movestogo = 0;
        int depth = 0;
        int movetime = 0;
        bool movetimeGiven = false;
        std::int64_t nodes = 0;
        int mate = 0;
        bool ponder = false;
        bool infinite = false;
        // A word only analysis sends: depth, nodes, mate, infinite or searchmoves, with or
        // without a value.
        bool analysis = false;
        std::vector<std::string> searchmoves;
    };

    UciMode();

    // The lines printed before any input is read: an empty line, then the answer to "uci".
    static void printGreeting();
    // The answer to every "uci": the id lines, every announced option and "uciok".
    static void printUciAnswer();

    // Runs every test of the main loop on the line, read with its runs of spaces and tabs as one
    // separator and none at either end; "quit" ends the program.
    void handleLine(const std::string& line);
    void setOption(const std::string& line);
    // The option a "setoption" line names and its value: the name runs from "name" to "value"
    // and the value is the rest (`valueWords` words); a line of five words names its option third
    // and its value fifth, whatever its second and fourth words. False when it names none.
    static bool parseSetOption(const std::string& line, std::string& name, std::string& value,
                               std::size_t& valueWords);
    void newGame();
    void position(const std::string& line);
    // Makes a move of the host's game on the board and keeps the repetition table in step.
    void playGameMove(int move);
    // Answers with exactly one "bestmove" line; holds it back while the host still owns a
    // pondering or infinite search.
    void go(const std::string& line);

    // Reads the words of a "go" line in any order: wtime, btime, winc, binc, movestogo, depth,
    // movetime, nodes and mate with a decimal value (a value that is not one leaves the limit
    // unset), the words ponder and infinite, and searchmoves followed by move texts up to the next
    // of these words. Unknown words are passed over.
    static GoLimits parseGo(const std::string& line);
    // Whether the book may answer a "go" with these limits: a move of a game, on a clock or a fixed
    // time (pondering or not), with no word of analysis, one line and UCI_AnalyseMode off.
    bool bookAnswers(const GoLimits& limits) const;
    // "go perft N": for each legal move "move: count" (the count N - 1 plies below it), then an
    // empty line and "Nodes searched: total". No bestmove follows.
    void perft(const std::string& depthText);
    // The report of a position without a legal move: mated, or stalemate.
    std::string noMoveText() const;
    // The move to play on `position`: the line's first move when it is legal there, else the
    // one-ply best move of the search just made (`searched`, nullptr for a book answer), else its
    // first root move, else the first legal move; 0 when there is none.
    static int chooseMove(const LineEval& line, Board& position, const SearchResult* searched);
    static bool isLegal(int move, Board& board);
    // A reply for the ponder move when the line has none: the table's move for the position after
    // `best` when it is legal there, else the first legal reply; 0 when there is none. The board
    // stands after `best`.
    static int ponderReply(Board& board);

    Board board;
    // Where the search reports and what it asks while it runs.
    UciHost host;
    // The search, with its threads (the Threads option).
    Engine engine;
    bool useBook = false;
    // Root lines per iteration (the MultiPV option).
    int multiPV = 1;
    // The OwnBook option as set, whether or not a book could be opened.
    bool ownBookOption = true;
    // A refused book file is reported once per game.
    bool bookRefusalReported = false;
    // What useBook would be with the book there: the game would still ask it.
    bool bookWanted = true;
    // A book file that is not there is reported once, until OwnBook or Book File is set again.
    bool missingBookReported = false;
    // UCI_AnalyseMode: the host analyses, and the book is not asked.
    bool analyseMode = false;
    // Set by Uci::uci() when no line was read before its greeting, which then answers the first
    // line if it is "uci".
    bool greetingAnswersUci = false;
    // The Debug Log File option.
    DebugLog debugLog;
    // The keys the repetition table holds for the game, in the order recorded: the positions since
    // the last capture or pawn move, each once.
    std::vector<std::int64_t> gameKeys;
    static constexpr int MULTIPV_MAX = Search::MULTIPV_MAX;
    // UCI_LimitStrength and UCI_Elo, and the choice they make.
    Strength strength;
    // "debug on" until "debug off": each "go" then says what it decided, before its search starts,
    // in one line "info string go budget B depth D nodes N mate M movetime T ponder P infinite I".
    // B is the time in milliseconds by which the answer is out when the clock ends the search
    // (for a pondering one, after "ponderhit"), or "none" when only its depth, node or mate limit
    // (or "stop") ends it; D, N, M and T are its limits, 0 for none (N after a strength level's
    // cut); P and I are 1 or 0.
    bool debug = false;

private:
    // What the search of a "go" left for its answer: its result (nullptr when it failed) and
    // whether "stop" or "ponderhit" came while it ran.
    struct SearchOutcome {
        const SearchResult* searched = nullptr;
        bool stopReceived = false;
        bool ponderhitReceived = false;
    };

    // The search's limits for the side to move, its clock running from `received`: a strength
    // level's cut, and the searchmoves that are legal here (each other one reported).
    Limits searchLimits(const GoLimits& limits, std::int64_t received);
    // Reports a refused or missing book once, then puts the book's move, if any, first in
    // `result` and the note that explains it in `bookNote`.
    void askBook(const GoLimits& limits, LineEval& result, std::string& bookNote);
    // Searches the board into `result`; a weaker level then picks its line and takes its time.
    SearchOutcome searchMove(const Limits& search, const GoLimits& limits, LineEval& result);
    // The "bestmove" line, with a ponder move when Ponder is on; reports a position without a
    // move first.
    std::string answerText(const LineEval& result, bool searched, const SearchResult* searchedResult);
    // Holds the answer until "stop" (or "ponderhit" when pondering), answering "isready"; at the
    // end of the input the answer goes out and the program ends.
    static void waitForRelease(const GoLimits& limits, const std::string& bookNote, const std::string& answer);
    // Drops the game's keys from the repetition table, last first.
    void forgetGameKeys();
    // A weaker level's move: one of the lines of the search just made, whose place it returns.
    // Leaves `line` alone (and returns 0) when the search completed no iteration.
    int chooseWeakerMove(const SearchResult& searched, LineEval& line);
    // A weaker level answers about when a search of the clock would: waits, reading the input,
    // until that time is reached or "stop" arrives.
    static void waitLikeASearch(const SearchResult& searched);
};
