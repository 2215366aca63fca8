#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "board/Move.h"

class Board;

// The search: iterative deepening with aspiration windows at the root, a principal-variation
// alpha-beta below it and a quiescence search at the horizon. All state lives in class-level
// fields and is created anew by every search(), except current_depth, which carries over.
//
// Depths inside the search are sixteenths of a ply. Scores are from the side to move's view in
// -32000..32000; a side mated at ply p scores p - 31999. Every node at ply p works in row p of
// searchMoves; element 0 of the row also hands the node's best move back to its caller.
class Engine {
public:
    static constexpr int LINE_LENGTH = 128;

    // The deepest ply the search reaches. A node at this ply (only a long run of check extensions
    // or captures gets there) returns its static evaluation, so every per-ply array has a row for
    // it and the board's history needs at most MAX_PLY entries above the game's moves.
    static constexpr int MAX_PLY = 128;
    static constexpr int PLY_ROWS = MAX_PLY + 1;
    static constexpr int ROW_SIZE = 256;

    // Ordering values.
    static constexpr int ORDER_HASH_MOVE = 10000;
    static constexpr int ORDER_PRIMARY_KILLER = 5000;
    static constexpr int ORDER_SECONDARY_KILLER = 4000;
    static constexpr int ORDER_SKIP = -10000;
    static constexpr int ORDER_QUEEN_PROMOTION = 250000;

    class LineEval {
    public:
        std::array<int, LINE_LENGTH> line{};
        int eval = 0;
        LineEval() = default;
        LineEval(const std::array<int, LINE_LENGTH>& l, int e) : line(l), eval(e) {}
    };

    // Two quiet moves per ply that caused beta cutoffs; the two slots never hold the same move.
    class KillerMoves {
    public:
        std::array<int, PLY_ROWS> primaryKillerss{};
        std::array<int, PLY_ROWS> secondaryKillerss{};

        void clear();
        void addKiller(int ply, int move);
        int getPrimary(int ply) const { return primaryKillerss[ply]; }
        int getSecondary(int ply) const { return secondaryKillerss[ply]; }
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
        std::int64_t nodes = 0;    // stop after about this many nodes
        int mate = 0;              // stop once a mate in at most this many moves is found
        bool ponder = false;
        bool pollInput = false;    // read "stop", "isready" and "quit" even at a fixed depth
        bool uciExtras = false;    // also print the seldepth and hashfull line and the root-move lines
        int multiPV = 1;           // root lines reported per iteration
        // Root moves to search; none means all. Moves not legal in the position are left out.
        std::array<int, ROW_SIZE> searchMoves{};
        int searchMovesCount = 0;
    };

    // depth 0 means no depth limit; timeLeft, increment and movetime 0 mean not given.
    // A fixed-depth search made this way reads no input, as the speed tests need.
    static LineEval search(Board& board, int depth, int timeLeft, int increment, int movetime, bool ponder);
    static LineEval search(Board& board, const Limits& limits);
    static int calculateTime(int timeLeft, int increment, int movetime);
    // The budget of a move: calculateTime's, shaped by movestogo and, with safeClock, cut to the
    // clock (or the movetime) less the move overhead. Never negative.
    static int budgetFor(const Limits& limits);
    // With a safe budget the poll ends the search this many milliseconds before the budget: the
    // last poll interval, the unwinding and the printed answer fit in them.
    static constexpr int ANSWER_RESERVE = 5;
    // Nodes (alpha-beta and quiescence alike) between two looks at the clock; the input is read
    // at most once a millisecond.
    static constexpr int POLL_INTERVAL = 32;

    // Set by the poll: the host sent "stop" / "ponderhit" during the last search.
    static bool stopReceived;
    static bool ponderhitReceived;
    // Best root move of the one-ply scoring of the last search, among the moves scored before any
    // stop (0 when there was no legal move or none was scored): the answer when a search is stopped
    // before its first iteration completes.
    static int onePlyBestMove;
    // The first root move of the last search in generation order: the answer when not even one
    // root move was scored.
    static int firstRootMove;
    // Whether the last search is still in pondering mode (no "ponderhit" arrived).
    static bool ponder;

    // The search proper.
    static Move alphaBetaRoot(Board& board, int depth, int alpha, int beta);
    static int alphaBeta(Board& board, int depth, int alpha, int beta, bool allowNull, int ply);
    static int quiescentSearch(Board& board, int alpha, int beta, int ply);
    // multipv 0 gives the line of a one-line search; 1 and up add "multipv i" after the depth.
    static std::string receiveThinking(const LineEval& result, std::int64_t startTime, int multipv = 0);
    static bool shouldWeStop();
    // Stable insertion sort of moves[start..end-1], highest score first.
    static void sortMoves(Move* moves, int start, int end);
    // Mate distance in moves of an info line: positive when the side to move mates.
    static int mateIn(int eval);
    // Wall-clock milliseconds.
    static std::int64_t now();
    // Empties the move table, killers and history tables in place.
    static void resetSearchState();

    // Search state.
    static std::array<std::array<Move, ROW_SIZE>, PLY_ROWS> searchMoves;
    static KillerMoves killers;
    // Counted in 64 bits: a long search adds up more than the ratio's factor of 1000 leaves room
    // for in 32 bits.
    static std::array<std::array<std::int64_t, 128>, 128> historyValues;
    static std::array<std::array<std::int64_t, 128>, 128> historyBetaHits;
    static LineEval finalEval;
    static int current_depth;
    static int rootMovesCount;
    static std::int64_t nodesSearched;
    static std::int64_t totalNodesSearched;
    static std::int64_t startTime;
    static int timeForThisMove;
    // Elapsed milliseconds after which the poll ends a timed search.
    static int hardLimit;
    static int moveTime;
    static bool useFixedDepth;
    static bool stopSearch;
    static int nextTimeCheck;
    // Whether the search polls at all, whether it reads the input, and whether the clock ends it.
    static bool polling;
    static bool readInput;
    static bool uciExtras;
    // Root moves alphaBetaRoot searches: the first rootSearchCount of the root row. Several lines
    // leave the moves of the earlier lines past it.
    static int rootSearchCount;
    static int multiPV;
    static constexpr int MULTIPV_MAX = ROW_SIZE;
    static std::array<LineEval, MULTIPV_MAX> multiLines;
    // The lines of the last iteration a several-line search completed, best first.
    static std::array<LineEval, MULTIPV_MAX> completedLines;
    static int completedLineCount;
    // The deepest ply the current iteration reached, quiescence included.
    static int selDepth;
    static std::int64_t lastCurrmoveLine;
    static bool timed;
    static std::int64_t nodeLimit;
    static int mateLimit;
    static int depthLimit;
    static std::int64_t lastInputPoll;

private:
    struct Node;
    static bool tryMove(Board& board, Node& node, int move, bool quietPhase);
    static bool interrupted();
    static void iterateMultiPV(Board& board, int depth);
    static bool finishAfterIteration(int score, int depth);
    static void printExtras();
};
