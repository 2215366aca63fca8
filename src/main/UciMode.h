#pragma once

#include <string>

#include "board/Board.h"
#include "engine/Engine.h"

// The state of UCI mode and its handling of one input line. Uci::uci() keeps one of these for the
// rest of the program's life and feeds it every line read while no search runs.
//
// searchDepth and moveTime persist from one "go" to the next: only "go depth", "go movetime" and
// "ucinewgame" change them. The board follows the host's "position" lines and, after each "go",
// the engine's own move.
class UciMode {
public:
    // "go infinite" hands the search this much time on both clocks.
    static constexpr int INFINITE_TIME = 99990000;
    // Game moves stay below this many plies of history, so that the search path always fits
    // behind them.
    static constexpr int GAME_PLY_LIMIT = Board::HISTORY_SIZE - Engine::MAX_PLY;

    // The limits of one "go" line.
    struct GoLimits {
        int wtime = 0;
        int btime = 0;
        int winc = 0;
        int binc = 0;
        bool ponder = false;
        bool infinite = false;
    };

    UciMode();

    // The ten lines printed before any input is read.
    static void printGreeting();

    // Runs every test of the main loop on the line; "quit" ends the program.
    void handleLine(const std::string& line);
    void setOption(const std::string& line);
    void newGame();
    void position(const std::string& line);
    // Answers with exactly one "bestmove" line; holds it back while the host still owns a
    // pondering or infinite search.
    void go(const std::string& line);

    // Reads the clocks of a "go" line; "go depth" and "go movetime" change searchDepth and
    // moveTime instead. A fixed-position check that would read past the end of the line does not
    // match. The word "ponder" anywhere after "go" sets the ponder flag.
    static GoLimits parseGo(const std::string& line, int& searchDepth, int& moveTime);
    // The move to play: the search's first move when it is legal here, else the one-ply best move
    // of the search just made (searched), else the first legal move; 0 when there is none.
    static int chooseMove(const Engine::LineEval& result, Board& board, bool searched);
    static bool isLegal(int move, Board& board);

    Board board;
    bool useBook = false;
    int searchDepth = 0;
    int moveTime = 0;
};
