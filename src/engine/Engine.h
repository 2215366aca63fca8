#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "board/Move.h"
#include "engine/MoveOrder.h"
#include "engine/SearchHost.h"
#include "engine/SearchShared.h"
#include "engine/SearchTypes.h"

class Board;
class RepTable;
class SearchThread;
class Tables;
class Tablebases;

// The engine a front end owns: the pool of search threads. Thread 0, the main thread, runs on
// the caller's thread inside search(); it keeps the clock, asks the host and reports to it, and
// decides when the search ends. The helpers are threads of their own, created by setThreads and
// parked on a condition variable between searches (they use no processor time then); each
// search wakes them on the same root, and they search it with the main thread through the shared
// transposition table until the main thread stops them (or its hard limit passes: then they stop
// by themselves, and leave the processor to it). The answer is the main thread's, unless
// a helper completed a deeper iteration: each helper hands its last completed line over under a
// lock, and the main thread reads those the moment it decides, asks the helpers to stop and
// returns without waiting for them to unwind. Every other call (the next search included) first
// waits until they are idle, and so must a caller before it changes the tables.
//
// With one thread nothing but the main thread exists, and the search is the single-threaded one.
// The tables and the host are the front end's; the engine keeps references to both, and hands
// the threads the tables through the shared state.
class Engine {
public:
    // The search's own ordering values, killers, sort and handover, under the names the pool has
    // always given them.
    static constexpr int ORDER_HASH_MOVE = MoveOrder::ORDER_HASH_MOVE;
    static constexpr int ORDER_PRIMARY_KILLER = MoveOrder::ORDER_PRIMARY_KILLER;
    static constexpr int ORDER_SECONDARY_KILLER = MoveOrder::ORDER_SECONDARY_KILLER;
    static constexpr int ORDER_SKIP = MoveOrder::ORDER_SKIP;
    static constexpr int ORDER_QUEEN_PROMOTION = MoveOrder::ORDER_QUEEN_PROMOTION;
    static constexpr int POLL_INTERVAL = Search::POLL_INTERVAL;
    using KillerMoves = MoveOrder::KillerMoves;
    using Handover = SearchShared::Handover;
    static void sortMoves(Move* moves, int start, int end) { MoveOrder::sortMoves(moves, start, end); }

    static constexpr int THREADS_MIN = 1;
    static constexpr int THREADS_MAX = SearchShared::MAX_THREADS;

    Engine(Tables& tables, SearchHost& host);
    // Stops and joins the helpers.
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // depth 0 means no depth limit; timeLeft, increment and movetime 0 mean not given.
    // A fixed-depth search made this way reads no input, as the speed tests need.
    const SearchResult& search(Board& board, int depth, int timeLeft, int increment, int movetime, bool ponder);
    // The result stays as it is until the next search. "quit" during the search stops every
    // thread and comes back in the result: ending the program is the front end's business.
    const SearchResult& search(Board& board, const Limits& limits);
    // Returns once the helpers of the last search have stopped: before the tables are resized or
    // cleared, and before the program ends.
    void waitForHelpers();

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

    // The endgame tables every thread probes (nullptr: none); changed between searches only.
    void useTablebases(const Tablebases* tb) { shared.tablebases = tb; }
    const Tablebases* tablebases() const { return shared.tablebases; }
    // Endgame-table probes the helpers have made so far in the running search.
    std::int64_t helperTablebaseHits() const;

    Tables& tables() { return shared.tables; }
    SearchThread& mainThread() { return *main; }

private:
    struct Helper;
    void helperLoop(Helper& helper);
    // Ends the threads of the helpers (they must be idle) and forgets them.
    void stopHelperThreads();
    // The deeper completed line a helper has handed over; false when the main thread's stands.
    bool deeperHelper(const Limits& limits, Handover& deeper) const;

    // What the threads share: the tables, the endgame tables, their counts and the main thread's
    // stop flag. Made before the threads, which keep a reference to it.
    std::unique_ptr<SearchShared> sharedState;
    SearchShared& shared;
    SearchHost& host;
    std::unique_ptr<SearchThread> main;
    std::vector<std::unique_ptr<Helper>> helpers;
    // The position and the game's repetition table the helpers copy at the start of a search,
    // unchanged until they are idle again.
    std::unique_ptr<Board> rootBoard;
    std::unique_ptr<RepTable> rootGame;
    // Guards generation, busy and quitting: the helpers wait on `wake` for a new generation (a
    // search) or for quitting, and the main thread on `idle` for busy to reach 0.
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::uint64_t generation = 0;
    int busy = 0;
    bool quitting = false;
};
