#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "board/Board.h"
#include "board/Evaluation.h"
#include "board/Move.h"
#include "board/See.h"
#include "engine/Engine.h"

class EvalTable;
class PawnTable;
class RepTable;
class TranspositionTable;

// The search of one thread: iterative deepening with aspiration windows at the root, a
// principal-variation alpha-beta below it and a quiescence search at the horizon. Every thread
// owns its move table, per-ply rows, killers, history tables and node counters, and all of them
// are created anew by every search, except current_depth, which carries over.
//
// Thread 0 is the main thread: it searches the caller's board with the program's repetition,
// evaluation and pawn tables, keeps the clock, reads the input and prints. A helper (index 1 and
// up) searches its own copy of the board with its own copy of the repetition table (which holds
// the game and the search path) and its own evaluation and pawn tables, prints nothing and ends
// only when its stop flag is set. The transposition table is shared by all.
//
// Depths inside the search are sixteenths of a ply. Scores are from the side to move's view in
// -32000..32000; a side mated at ply p scores p - 31999. Every node at ply p works in row p of
// searchMoves; element 0 of the row also hands the node's best move back to its caller.
class SearchThread {
public:
    using LineEval = Engine::LineEval;
    using KillerMoves = Engine::KillerMoves;
    using Limits = Engine::Limits;
    static constexpr int LINE_LENGTH = Engine::LINE_LENGTH;
    static constexpr int MAX_PLY = Engine::MAX_PLY;
    static constexpr int PLY_ROWS = Engine::PLY_ROWS;
    static constexpr int ROW_SIZE = Engine::ROW_SIZE;
    static constexpr int POLL_INTERVAL = Engine::POLL_INTERVAL;
    static constexpr int MULTIPV_MAX = Engine::MULTIPV_MAX;

    // A main thread of `owner` (which may be nullptr: a search of its own) when index is 0, else
    // helper `index` with tables of its own at the program's sizes.
    explicit SearchThread(int index = 0, Engine* owner = nullptr);
    ~SearchThread();
    SearchThread(const SearchThread&) = delete;
    SearchThread& operator=(const SearchThread&) = delete;

    // The whole search of the main thread on `board`.
    LineEval search(Board& board, const Limits& limits);
    // The same beside helpers: the stop flag was cleared before they were woken, and a helper
    // that completes the depth asked for may have set it already.
    LineEval searchWithHelpers(Board& board, const Limits& limits);
    // A helper's part: before it is woken, the caller hands it the position and the limits
    // (only the root moves of the limits count), then it searches its own board until stopped.
    void prepareHelper(const Board& position, const Limits& limits);
    void searchAsHelper();

    // The search proper.
    Move alphaBetaRoot(Board& board, int depth, int alpha, int beta);
    int alphaBeta(Board& board, int depth, int alpha, int beta, bool allowNull, int ply);
    int quiescentSearch(Board& board, int alpha, int beta, int ply);
    // multipv 0 gives the line of a one-line search; 1 and up add "multipv i" after the depth.
    std::string receiveThinking(const LineEval& result, std::int64_t startTime, int multipv = 0) const;
    std::string thinkingLine(const LineEval& result, std::int64_t startTime, int multipv, int depth) const;
    bool shouldWeStop();
    // Empties the move table, killers and history tables in place.
    void resetSearchState();
    // Nodes of this thread's search so far, as other threads may read them.
    std::int64_t publishedNodes() const { return published.load(std::memory_order_relaxed); }
    // Nodes of the whole search: this thread's and the helpers' of its owner.
    std::int64_t reportedNodes() const;
    bool isHelper() const { return index != 0; }
    bool stopped() const { return stopSearch.load(std::memory_order_relaxed); }
    // Empties the evaluation and pawn tables a helper owns; the main thread owns none.
    void clearOwnTables();

    // Set by the poll: the host sent "stop" / "ponderhit" / "quit" during the last search.
    bool stopReceived = false;
    bool ponderhitReceived = false;
    bool quitReceived = false;
    // Best root move of the one-ply scoring of the last search, among the moves scored before any
    // stop (0 when there was no legal move or none was scored).
    int onePlyBestMove = 0;
    // The first root move of the last search in generation order.
    int firstRootMove = 0;
    // Whether the last search is still in pondering mode (no "ponderhit" arrived).
    bool ponder = false;

    // Search state.
    std::array<std::array<Move, ROW_SIZE>, PLY_ROWS> searchMoves{};
    KillerMoves killers{};
    // Counted in 64 bits: a long search adds up more than the ratio's factor of 1000 leaves room
    // for in 32 bits.
    std::array<std::array<std::int64_t, 128>, 128> historyValues{};
    std::array<std::array<std::int64_t, 128>, 128> historyBetaHits{};
    LineEval finalEval{};
    int current_depth = 0;
    // The depth of the iteration that gave finalEval; 0 before the first one completes.
    int completedDepth = 0;
    int rootMovesCount = 0;
    std::int64_t nodesSearched = 0;
    std::int64_t totalNodesSearched = 0;
    std::int64_t startTime = 0;
    int timeForThisMove = 0;
    // Elapsed milliseconds after which the poll ends a timed search.
    int hardLimit = 0;
    int moveTime = 0;
    bool useFixedDepth = false;
    // Set by the thread's own poll, by the main thread for a helper, or by a helper that completed
    // the depth asked for: every node returns at once. Cleared only before a search starts.
    std::atomic<bool> stopSearch{false};
    int nextTimeCheck = POLL_INTERVAL;
    // Whether the search polls at all, whether it reads the input, and whether the clock ends it.
    bool polling = false;
    bool readInput = false;
    bool uciExtras = false;
    // Root moves alphaBetaRoot searches: the first rootSearchCount of the root row. Several lines
    // leave the moves of the earlier lines past it.
    int rootSearchCount = 0;
    int multiPV = 1;
    std::array<LineEval, MULTIPV_MAX> multiLines{};
    // The lines of the last iteration a several-line search completed, best first.
    std::array<LineEval, MULTIPV_MAX> completedLines{};
    int completedLineCount = 0;
    // The deepest ply the current iteration reached, quiescence included.
    int selDepth = 0;
    std::int64_t lastCurrmoveLine = 0;
    bool timed = false;
    std::int64_t nodeLimit = 0;
    int mateLimit = 0;
    int depthLimit = 0;
    std::int64_t lastInputPoll = 0;

    // The tables this thread searches with.
    TranspositionTable* transpositionTable;
    RepTable* repTable;
    EvalTable* evalHash;
    PawnTable* pawnHash;

private:
    struct Node;
    bool tryMove(Board& board, Node& node, int move, bool quietPhase);
    bool interrupted();
    LineEval think(Board& board, const Limits& limits);
    void iterateMultiPV(Board& board, int depth);
    bool finishAfterIteration(int score, int depth);
    void printExtras() const;
    void prefetchChild(const Board& board, int move, int childDepth) const;

    const int index;
    Engine* owner;
    // A helper's position and limits, and its own tables.
    std::unique_ptr<Board> helperBoard;
    std::unique_ptr<Limits> helperLimits;
    std::unique_ptr<RepTable> ownRep;
    std::unique_ptr<EvalTable> ownEval;
    std::unique_ptr<PawnTable> ownPawn;
    // The evaluation over evalHash and pawnHash (built once they are known) and the exchange
    // evaluator, this thread's own work areas.
    std::optional<Evaluation> evaluation;
    See exchange;
    // On a cache line of its own: other threads read it while this one counts.
    alignas(64) std::atomic<std::int64_t> published{0};
};
