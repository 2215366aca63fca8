#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "board/Move.h"

class Board;
class SearchThread;

// The engine a front end owns: the search on one or more threads. Thread 0, the main thread, runs
// on the caller's thread inside search(); it keeps the clock, reads the input, prints the info
// lines and decides when the search ends. The helpers are threads of their own, created by
// setThreads and parked on a condition variable between searches (they use no processor time
// then); each search wakes them on the same root, and they search it with the main thread through
// the shared transposition table until the main thread stops them. The answer is the main
// thread's, unless a helper completed a deeper iteration.
//
// With one thread nothing but the main thread exists, and the search is the single-threaded one.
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

    static constexpr int MULTIPV_MAX = ROW_SIZE;
    static constexpr int THREADS_MIN = 1;
    static constexpr int THREADS_MAX = 64;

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
        std::int64_t nodes = 0;    // stop after about this many nodes (of all threads)
        int mate = 0;              // stop once a mate in at most this many moves is found
        bool ponder = false;
        bool pollInput = false;    // read "stop", "isready" and "quit" even at a fixed depth
        bool uciExtras = false;    // also print the seldepth and hashfull line and the root-move lines
        int multiPV = 1;           // root lines reported per iteration
        // Root moves to search; none means all. Moves not legal in the position are left out.
        std::array<int, ROW_SIZE> searchMoves{};
        int searchMovesCount = 0;
    };

    Engine();
    // Stops and joins the helpers.
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // depth 0 means no depth limit; timeLeft, increment and movetime 0 mean not given.
    // A fixed-depth search made this way reads no input, as the speed tests need.
    LineEval search(Board& board, int depth, int timeLeft, int increment, int movetime, bool ponder);
    // "quit" during the search stops every thread, joins the helpers and ends the program.
    LineEval search(Board& board, const Limits& limits);

    // THREADS_MIN..THREADS_MAX search threads, the main thread included; between searches only.
    // Throws std::invalid_argument outside the range, and keeps the threads it had.
    void setThreads(int count);
    int threads() const { return static_cast<int>(helpers.size()) + 1; }
    // Nodes of the last search, every thread's.
    std::int64_t nodes() const;
    // Nodes the helpers have searched so far in the running search.
    std::int64_t helperNodes() const;
    // Forgets every search made: the depth carried between searches and the helpers' evaluation
    // and pawn tables. The program's own tables are the caller's.
    void forgetSearches();

    SearchThread& mainThread() { return *main; }

    static int calculateTime(int timeLeft, int increment, int movetime);
    // The budget of a move: calculateTime's, shaped by movestogo and, with safeClock, cut to the
    // clock (or the movetime) less the move overhead. Never negative.
    static int budgetFor(const Limits& limits);
    // Whether the budget ends the search: a clock or a movetime was given, or no limit at all
    // (the short default search). Otherwise only the depth, node or mate limit (or "stop") does.
    static bool usesClock(const Limits& limits);
    // With a safe budget the poll ends the search this many milliseconds before the budget: the
    // last poll interval, the unwinding and the printed answer fit in them.
    static constexpr int ANSWER_RESERVE = 5;
    // Nodes (alpha-beta and quiescence alike) between two looks at the clock; the input is read
    // at most once a millisecond.
    static constexpr int POLL_INTERVAL = 32;
    // Stable insertion sort of moves[start..end-1], highest score first.
    static void sortMoves(Move* moves, int start, int end);
    // Mate distance in moves of an info line: positive when the side to move mates.
    static int mateIn(int eval);
    // Wall-clock milliseconds.
    static std::int64_t now();

    // What the last search left for the front end: the host sent "stop" / "ponderhit" during it;
    // the best root move of its one-ply scoring among the moves scored before any stop (0 when
    // there was no legal move or none was scored), the answer when a search is stopped before its
    // first iteration completes; its first root move in generation order, the answer when not
    // even one root move was scored; whether it is still in pondering mode.
    bool stopReceived = false;
    bool ponderhitReceived = false;
    int onePlyBestMove = 0;
    int firstRootMove = 0;
    bool ponder = false;

private:
    struct Helper;
    void helperLoop(Helper& helper);
    // Ends the threads of the helpers (they must be idle) and forgets them.
    void stopHelperThreads();
    // Stops the helpers' search and waits until every one is idle again.
    void stopHelpersAndWait();
    // The deeper completed result of a helper, or nullptr when the main thread's stands.
    const SearchThread* deeperHelper() const;

    std::unique_ptr<SearchThread> main;
    std::vector<std::unique_ptr<Helper>> helpers;
    // Guards generation, busy and quitting: the helpers wait on `wake` for a new generation (a
    // search) or for quitting, and the main thread on `idle` for busy to reach 0.
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::uint64_t generation = 0;
    int busy = 0;
    bool quitting = false;
};
