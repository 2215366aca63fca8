#pragma once

#include <array>
#include <cstdint>

// The numbers every part of the search and its front ends share: sizes, scores and the shapes of
// what goes in (Limits) and what comes out (LineEval, SearchResult).
struct Search {
    static constexpr int LINE_LENGTH = 128;
    // The deepest ply the search reaches. A node at this ply (only a long run of check extensions
    // or captures gets there) returns its static evaluation, so every per-ply array has a row for
    // it and the board's history needs at most MAX_PLY entries above the game's moves.
    static constexpr int MAX_PLY = 128;
    static constexpr int PLY_ROWS = MAX_PLY + 1;
    static constexpr int ROW_SIZE = 256;
    // Root lines reported per iteration at most: one per root move.
    static constexpr int MULTIPV_MAX = ROW_SIZE;
    // Nodes (alpha-beta and quiescence alike) between two looks at the clock; the input is read
    // at most once a millisecond.
    static constexpr int POLL_INTERVAL = 32;

    // Scores are from the side to move's view in -INFINITE_SCORE..INFINITE_SCORE. A side mated
    // at ply p scores p - MATE_SCORE; from MATE_THRESHOLD on, a score is a mate score.
    static constexpr int INFINITE_SCORE = 32000;
    static constexpr int MATE_SCORE = 31999;
    static constexpr int MATE_IN_ONE = 31998;
    static constexpr int MATE_THRESHOLD = 31000;

    // Mate distance in moves of a mate score: positive when the side to move mates, an odd ply
    // counting as a whole move (31998 gives 1, -31997 gives -1).
    static constexpr int mateIn(int eval) {
        if (eval >= MATE_THRESHOLD) {
            const int d = MATE_SCORE - eval;
            return d / 2 + d % 2;
        }
        const int p = eval + MATE_SCORE;
        return -((p - p % 2) / 2 + p % 2);
    }
};
static_assert(Search::mateIn(31998) == 1 && Search::mateIn(31996) == 2);
static_assert(Search::mateIn(-31997) == -1 && Search::mateIn(-31995) == -2);

// A line of the search and its score: line[0] the move, line[1] the expected reply, 0 after the
// last move.
class LineEval {
public:
    std::array<int, Search::LINE_LENGTH> line{};
    int eval = 0;
    LineEval() = default;
    LineEval(const std::array<int, Search::LINE_LENGTH>& l, int e) : line(l), eval(e) {}
};

// The limits of one search. Every field left at its default means "not given".
struct Limits {
    int depth = 0;             // plies; 0 means no depth limit
    int timeLeft = 0;          // the clock of the side to move, in milliseconds
    int increment = 0;         // its increment per move
    int movetime = 0;          // milliseconds for this move
    int movesToGo = 0;         // moves until the clock is filled again
    bool clockGiven = false;   // the host sent the side's clock (even 0 or negative)
    bool safeClock = false;    // cap the budget so that the answer arrives before the clock ends
    int moveOverhead = 0;      // milliseconds the host and the pipe take from each move
    std::int64_t nodes = 0;    // stop after about this many nodes (of all threads)
    int mate = 0;              // stop once a mate in at most this many moves is found
    bool ponder = false;
    bool pollInput = false;    // read "stop", "isready" and "quit" even at a fixed depth
    bool reportsExtras = false; // also report the seldepth and hashfull line and the root-move lines
    std::int64_t startTime = 0;  // when the clock of the move started (TimeControl::now); 0: at the search's start
    int multiPV = 1;           // root lines searched per iteration
    int linesShown = 0;        // of them, the lines reported (the best first); 0 means all
    // Root moves to search; none means all. Moves not legal in the position are left out.
    std::array<int, Search::ROW_SIZE> searchMoves{};
    int searchMovesCount = 0;
    // Set by the engine when the endgame tables rank the root: searchMoves then holds the moves
    // that keep the tables' best result, and every line shows tablebaseScore unless the search
    // finds a mate.
    bool tablebaseRoot = false;
    int tablebaseScore = 0;
};

// What a search hands back to the front end. `best` is the answer: the main thread's line, or a
// helper's that reached deeper; all zero when there was no legal move or no iteration completed
// (onePlyBestMove and firstRootMove are then the fallbacks, in that order). `lines` holds the
// lines of the last iteration of a several-line search, best first.
struct SearchResult {
    LineEval best{};
    std::array<LineEval, Search::MULTIPV_MAX> lines{};
    int lineCount = 0;
    // The depth of the iteration that gave `best`; 0 before the first one completes.
    int completedDepth = 0;
    // The best root move of the one-ply scoring among the moves scored before any stop, and the
    // first root move in generation order; 0 when there was none.
    int onePlyBestMove = 0;
    int firstRootMove = 0;
    // What the host said during the search.
    bool stopReceived = false;
    bool ponderhitReceived = false;
    bool quitReceived = false;
    // No "ponderhit" arrived in a search that started pondering.
    bool stillPondering = false;
    // Every thread's nodes, and their endgame-table probes.
    std::int64_t nodes = 0;
    std::int64_t tbHits = 0;
    // The endgame tables ranked the root: the scores are their verdict (see Limits).
    bool tablebaseRoot = false;
    // When the search started (TimeControl::now) and the milliseconds its clock gave the move.
    std::int64_t startTime = 0;
    int budget = 0;
};
