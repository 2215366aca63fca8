#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "board/Board.h"
#include "board/Evaluation.h"
#include "board/Move.h"
#include "board/See.h"
#include "engine/MoveOrder.h"
#include "engine/SearchHost.h"
#include "engine/SearchShared.h"
#include "engine/SearchTypes.h"
#include "engine/TimeControl.h"

class EvalTable;
class PawnTable;
class RepTable;
class Tablebases;
class TranspositionTable;

// The search of one thread: iterative deepening with aspiration windows at the root, a
// principal-variation alpha-beta below it and a quiescence search at the horizon. Every thread
// owns its move table, per-ply rows, killers, history tables and node counters, and all of them
// are created anew by every search, except current_depth, which carries over.
//
// Thread 0 is the main thread: it searches the caller's board with the program's repetition,
// evaluation and pawn tables, keeps the clock, and polls and reports to the host. A helper (index
// 1 and up) searches its own copy of the board with its own copy of the repetition table (which
// holds the game and the search path) and its own evaluation and pawn tables, reports nothing
// and ends only when its stop flag is set. The transposition table is shared by all. All a
// thread knows of the others is the shared state of its pool (SearchShared): the tables, the
// endgame tables, the threads' counts and the main thread's stop flag.
//
// Depths inside the search are sixteenths of a ply. Scores are from the side to move's view in
// -32000..32000; a side mated at ply p scores p - 31999. Every node at ply p works in row p of
// searchMoves; element 0 of the row also hands the node's best move back to its caller.
class SearchThread {
public:
    using KillerMoves = MoveOrder::KillerMoves;
    using Handover = SearchShared::Handover;
    using Row = std::array<Move, Search::ROW_SIZE>;
    static constexpr int LINE_LENGTH = Search::LINE_LENGTH;
    static constexpr int MAX_PLY = Search::MAX_PLY;
    static constexpr int PLY_ROWS = Search::PLY_ROWS;
    static constexpr int ROW_SIZE = Search::ROW_SIZE;
    static constexpr int POLL_INTERVAL = Search::POLL_INTERVAL;
    static constexpr int MULTIPV_MAX = Search::MULTIPV_MAX;

    // The main thread of the pool that shares `shared`, reporting to `host`, when index is 0; else
    // helper `index` with evaluation, pawn and repetition tables of its own at the sizes of the
    // shared tables, and no host.
    SearchThread(int index, SearchShared& shared, SearchHost* host);
    ~SearchThread();
    SearchThread(const SearchThread&) = delete;
    SearchThread& operator=(const SearchThread&) = delete;

    // The whole search of the main thread on `board`.
    const SearchResult& search(Board& board, const Limits& limits);
    // The same without clearing the stop flag first, as a search beside helpers needs: the flag
    // was cleared before they were woken, and a helper that completes the depth asked for may
    // have set it already.
    const SearchResult& think(Board& board, const Limits& limits);
    // A helper's part: before it is woken, the caller hands it the position, the game's
    // repetition table and the limits (only the root moves of the limits count); `position` and
    // `game` stay unchanged until the helper is idle again. Woken, it copies them in its own
    // thread and searches its own board until stopped.
    void prepareHelper(const Board& position, const RepTable& game, const Limits& limits);
    void searchAsHelper();
    Handover handedOver() const;
    // The main thread's result once it has decided: the node count of every thread so far.
    void finishResult();
    // Takes a helper's deeper line as the answer, and reports the extras of its depth (the line
    // itself is the pool's to report).
    void takeLine(const Handover& deeper);
    const SearchResult& result() const { return result_; }

    // The search proper below the root.
    // `lastMove` is the move that led to the node, when the caller knows it: whether the side to
    // move is in check then follows from that move alone. 0 at the root's own position, after a
    // null move and for a second search of the same node.
    int alphaBeta(Board& board, int depth, int alpha, int beta, bool allowNull, int ply, int lastMove = 0);
    int quiescentSearch(Board& board, int alpha, int beta, int ply) {
        return quiescentSearch(board, alpha, beta, ply, board.isInCheck());
    }
    // The quiescence search of a node whose check the caller has settled.
    int quiescentSearch(Board& board, int alpha, int beta, int ply, bool inCheck);

    // A fresh search state for calling the search's parts directly: empty move table, killers and
    // history, no stop, no clock and no poll, no nodes, and `iterationDepth` as the running
    // iteration (which the repetition test compares with a node's plies).
    void newSearch(int iterationDepth);
    // The move row of a ply.
    Row& moveRow(int ply) { return searchMoves[ply]; }
    // Nodes credited to completed root moves: what the lines report.
    std::int64_t nodes() const { return totalNodesSearched; }
    // Nodes not yet credited to a root move; in a direct call of alphaBeta, all of them.
    std::int64_t pendingNodes() const { return nodesSearched; }
    // Nodes of this thread's search so far, as other threads may read them.
    std::int64_t publishedNodes() const { return counts.nodes.load(std::memory_order_relaxed); }
    // Nodes of the whole search: this thread's and the helpers' of its pool.
    std::int64_t reportedNodes() const;
    // Endgame-table probes of this thread's search so far; other threads may read it.
    std::int64_t tablebaseHits() const { return counts.tbHits.load(std::memory_order_relaxed); }
    bool isHelper() const { return index != 0; }
    bool stopped() const { return stopSearch.load(std::memory_order_relaxed); }
    // Every node returns at once from now on.
    void requestStop() { stopSearch.store(true, std::memory_order_relaxed); }
    void clearStop() { stopSearch.store(false, std::memory_order_relaxed); }
    // The next search starts as the first one of a program.
    void forgetDepth() { current_depth = 0; }
    // Empties the evaluation and pawn tables a helper owns; the main thread owns none.
    void clearOwnTables();

private:
    struct Node;
    // Root search and iterative deepening.
    void startResult(const Limits& limits);
    void startLimits(const Limits& limits, std::int64_t startTime);
    // The root moves in row 0, those of the limits alone when they list any; their number.
    int collectRootMoves(Board& board, const Limits& limits);
    // The one-ply scores that order the first iteration; false when a stop cut them short.
    bool scoreRootMoves(Board& board);
    void iterate(Board& board);
    // One iteration at current_depth in the window alpha..beta, widened and searched again until
    // the score falls inside it; the iteration's best move and score (meaningless once stopped).
    Move aspirationSearch(Board& board, int& alpha, int& beta);
    void iterateMultiPV(Board& board);
    Move alphaBetaRoot(Board& board, int depth, int alpha, int beta);
    bool finishAfterIteration(int score);

    // Below the root.
    bool tryMove(Board& board, Node& node, int move, bool quietPhase);
    // The score of one move already made, by the principal-variation scheme: the first move with
    // the full window; a later one with a null window, one ply shallower when `reduce` holds and
    // it gives no check, and again with the full window and no reduction when it lands inside.
    int searchMove(Board& board, int move, int depth, int alpha, int beta, int childPly, bool first, bool reduce);
    // The endgame tables' result of a node they cover, when it cuts as a bound does: true, with
    // the score in `value` (and in the transposition table).
    bool tablebaseCut(Board& board, int depthPlies, int alpha, int beta, int ply, int& value);
    // The search's own line at `ply`: `move`, then the line of the child it led to.
    void extendLine(int ply, int move);
    // Whether the search is stopped, after a poll every POLL_INTERVAL calls that sets the stop
    // flag when it says so.
    bool pollForStop();
    bool shouldWeStop();
    // The main thread's clock limit, for the helpers of its pool.
    void publishStopTime() const;
    void resetSearchState();
    void prefetchChild(const Board& board, int move, int childDepth) const;

    // What the host is told.
    void reportLine(const LineEval& line, int multipv);
    void reportExtras(int depth) const;
    void reportCurrmove(int move, int number);
    // A root move and its line: the table's from the position the move reaches, at most `length`
    // moves in all (walked from there because a helper may have stored another move for the
    // root); and where that is the beginning of the line this thread's last root search found for
    // the move and stops short of it, the rest of that line. The board is unchanged afterwards.
    std::array<int, LINE_LENGTH> lineAfter(Board& board, int move, int length) const;
    // The score a root line shows: the tables' when they ranked the root, unless it is a mate.
    int shownScore(int score) const;

    // Search state.
    std::array<Row, PLY_ROWS> searchMoves{};
    KillerMoves killers{};
    MoveOrder::History history{};
    int current_depth = 0;
    int rootMovesCount = 0;
    std::int64_t nodesSearched = 0;
    std::int64_t totalNodesSearched = 0;
    TimeControl timeControl;
    // Set by the thread's own poll, by the main thread for a helper, or by a helper that completed
    // the depth asked for: every node returns at once. Cleared only before a search starts.
    std::atomic<bool> stopSearch{false};
    int nextTimeCheck = POLL_INTERVAL;
    // The host asked for the extras: the seldepth and hashfull line and the periodic root-move lines.
    bool reportsExtras = false;
    // Root moves alphaBetaRoot searches: the first rootSearchCount of the root row. Several lines
    // leave the moves of the earlier lines past it.
    int rootSearchCount = 0;
    int multiPV = 1;
    // Of the lines searched, those reported.
    int linesShown = 1;
    // The deepest ply the current iteration reached, quiescence included.
    int selDepth = 0;
    std::int64_t lastCurrmoveLine = 0;
    std::int64_t lastInputPoll = 0;

    // The endgame tables, when they are loaded: the most pieces probed (0 for none), the depth
    // from which nodes probe; and whether they ranked the root, with the score they gave it.
    const Tablebases* tablebases = nullptr;
    int tbPieces = 0;
    int tbProbeDepth = 0;
    bool rootRankedByTables = false;
    int rootTablesScore = 0;

    // The tables this thread searches with.
    TranspositionTable* transpositionTable;
    RepTable* repTable;
    EvalTable* evalHash;
    PawnTable* pawnHash;

    // The lines of the iteration a several-line search is working on.
    std::array<LineEval, MULTIPV_MAX> multiLines{};
    // The answer so far and what the host said; result_.best is the last completed iteration's.
    SearchResult result_{};

    // The line the search found below each ply, as a triangle: searchLine[p] holds
    // searchLineLength[p] moves from ply p on, and a node at ply p writes only row p (a node at
    // ply p has at most LINE_LENGTH - p moves below it). It is only read, never searched by: the
    // printed line continues the table's with it.
    std::array<std::array<int, LINE_LENGTH>, PLY_ROWS> searchLine{};
    std::array<int, PLY_ROWS> searchLineLength{};

    const int index;
    SearchShared& shared;
    SearchHost* host;
    // This thread's counts in the shared object.
    SearchShared::Counts& counts;
    // A helper's completed line for the main thread, guarded by handoverLock.
    mutable std::mutex handoverLock;
    Handover handover{};
    // A helper's position and limits (copied from rootBoard, which the pool keeps), and its
    // own tables (the repetition table copied from rootGame).
    const Board* rootBoard = nullptr;
    const RepTable* rootGame = nullptr;
    std::unique_ptr<Board> helperBoard;
    std::unique_ptr<Limits> helperLimits;
    std::unique_ptr<RepTable> ownRep;
    std::unique_ptr<EvalTable> ownEval;
    std::unique_ptr<PawnTable> ownPawn;
    // The evaluation over evalHash and pawnHash (built once they are known) and the exchange
    // evaluator, this thread's own work areas.
    std::optional<Evaluation> evaluation;
    See exchange;
};
