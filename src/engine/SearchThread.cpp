#include "engine/SearchThread.h"

#include <algorithm>
#include <cstdint>

#include "board/Board.h"
#include "board/Evaluation.h"
#include "board/See.h"
#include "engine/MovePicker.h"
#include "engine/Tablebases.h"
#include "def/Definitions.h"
#include "transtable/EvalTable.h"
#include "transtable/PawnTable.h"
#include "transtable/RepTable.h"
#include "transtable/Tables.h"
#include "transtable/TranspositionTable.h"
#include "transtable/Zobrist.h"

static_assert(TranspositionTable::MATE_BOUND == Search::MATE_THRESHOLD, "the table knows mate scores as the search does");

namespace {

// Depths are in sixteenths of a ply (ONE_PLY), scores in centipawns, times in milliseconds.
constexpr int ONE_PLY = 16;
// The game phase of a board with nothing but kings and pawns: no null move there (zugzwang).
constexpr int PAWN_ENDING_PHASE = 256;
// The null move's child depth: up to NULL_MOVE_DEPTH_LIMIT (six plies) the node's depth less
// NULL_REDUCTION_SMALL (one ply and a reduction of two), beyond it less NULL_REDUCTION_LARGE (one
// ply and three). All three in sixteenths of a ply.
constexpr int NULL_MOVE_DEPTH_LIMIT = 96;
constexpr int NULL_REDUCTION_SMALL = 48;
constexpr int NULL_REDUCTION_LARGE = 64;
// Internal iterative deepening: in a principal-variation node without a hash move of at least
// IID_MIN_PLIES whole plies, a search IID_REDUCTION (sixteenths: two plies) shallower finds one.
constexpr int IID_MIN_PLIES = 5;
constexpr int IID_REDUCTION = 32;
// Late-move reduction by one ply: from the fifth searched move on (LMR_MIN_SEARCHED moves
// searched before it), at depths above LMR_MIN_DEPTH (sixteenths: three plies).
constexpr int LMR_MIN_SEARCHED = 4;
constexpr int LMR_MIN_DEPTH = 48;
// Aspiration: the next iteration's window is the last score +- ASPIRATION_WINDOW centipawns; a
// score outside it widens that side by FAIL_WIDEN_FIRST, then by FAIL_WIDEN_SECOND, then fully.
constexpr int ASPIRATION_WINDOW = 60;
constexpr int FAIL_WIDEN_FIRST = 100;
constexpr int FAIL_WIDEN_SECOND = 200;
// The deepest iteration, in plies.
constexpr int MAX_ITERATIONS = 64;

// The depths a helper leaves out, so that the threads spread over the iterations instead of all
// searching the same one. The main thread searches every depth and the first helper too, a ply
// ahead of it. The other helpers come in groups, the first of two, the next of four, then six
// and so on; a helper of group g searches g depths and leaves out the next g, a pattern each
// helper of its group starts at its own offset.
bool helperSkipsDepth(int index, int depth) {
    if (index == 1) return depth < 2;
    int group = 1;
    int first = 2;
    while (index >= first + 2 * group) {
        first += 2 * group;
        ++group;
    }
    const int offset = index - first;
    return ((depth + offset) / group) % 2 != 0;
}

// The "currmove" progress line: only in iterations deeper than PROGRESS_MIN_PLIES plies of a
// search whose budget exceeds PROGRESS_MIN_BUDGET ms, once half of the budget is spent.
constexpr int PROGRESS_MIN_PLIES = 10;
constexpr int PROGRESS_MIN_BUDGET = 1000;
// The root-move lines of a host that asked for the extras.
constexpr int CURRMOVE_AFTER = 1000;        // ms before the root-move lines start
constexpr int CURRMOVE_SPACING = 250;       // ms between two of them at least
// Quiescence capture order: the victim's value times QS_VICTIM_FACTOR less the attacker's, so
// the victim decides and the attacker only breaks ties.
constexpr int QS_VICTIM_FACTOR = 256;

// The key the position will have after `move`, only to fetch the child's table slot ahead of
// time: castling rights the move changes, promotions and the squares of en passant are left out,
// and a wrong guess merely fetches a slot in vain.
std::int64_t keyAfter(const Board& board, int move) {
    const int from = Move::fromIndex(move);
    const int to = Move::toIndex(move);
    const int piece = Move::pieceMoving(move);
    const int captured = Move::capture(move);
    const int c = piece > 0 ? 0 : 1;
    const auto& K = Zobrist::PIECES;
    const int kind = (piece > 0 ? piece : -piece) - 1;
    std::int64_t key = board.zobristKey ^ Zobrist::SIDE ^ K[kind][c][from] ^ K[kind][c][to];
    if (captured != 0) key ^= K[(captured > 0 ? captured : -captured) - 1][1 - c][to];
    if (board.enPassant != -1) key ^= Zobrist::EN_PASSANT[board.enPassant];
    return key;
}

// After makeMove(move): whether the side that made it left its king attacked. A side that was not
// in check can be exposed by a move of another piece only along the line that piece left.
inline bool leftInCheck(const Board& board, int move, bool wasInCheck) {
    const int piece = Move::pieceMoving(move);
    const int kingSquare = board.toMove == Definitions::WHITE_TO_MOVE ? board.b_king.pieces[0] : board.w_king.pieces[0];
    if (wasInCheck || piece == Definitions::W_KING || piece == Definitions::B_KING || Move::moveType(move) == Definitions::EN_PASSANT_CAPTURE)
        return board.isAttacked(kingSquare, board.toMove);
    return board.exposedByMove(kingSquare, Move::fromIndex(move));
}

}  // namespace

// The working set of one alpha-beta node, kept on the stack.
struct SearchThread::Node {
    std::int64_t key;
    int depth;       // sixteenths of a ply, the check extension included
    int depthPlies;  // its whole plies: the depth the table stores
    int alpha;
    int beta;
    int ply;
    int movesSearched;
    int bestMove;
    int bestScore;
    int boundKind;
    bool noReduction;
    int cutScore;
    bool inCheck;  // the side to move here is in check
};

SearchThread::SearchThread(int threadIndex, SearchShared& pool, SearchHost* searchHost)
    : index(threadIndex), shared(pool), host(searchHost), counts(pool.counts(threadIndex)) {
    Tables& tables = shared.tables;
    transpositionTable = &tables.transposition();
    if (index == 0) {
        shared.setMainStop(stopSearch);
        repTable = &tables.repetition();
        evalHash = &tables.evaluation();
        pawnHash = &tables.pawn();
        evaluation.emplace(*evalHash, *pawnHash);
        return;
    }
    helperBoard = std::make_unique<Board>();
    helperLimits = std::make_unique<Limits>();
    ownRep = std::make_unique<RepTable>(tables.repetition().HASHSIZE);
    ownEval = std::make_unique<EvalTable>(tables.evaluationMegabytes());
    ownPawn = std::make_unique<PawnTable>(tables.pawnMegabytes());
    repTable = ownRep.get();
    evalHash = ownEval.get();
    pawnHash = ownPawn.get();
    evaluation.emplace(*evalHash, *pawnHash);
}

SearchThread::~SearchThread() = default;

// Fetches the slot the child of `move` will probe first: the transposition table when the child
// searches at least a ply, the evaluation table when it is a quiescence node.
inline void SearchThread::prefetchChild(const Board& board, int move, int childDepth) const {
    const std::int64_t key = keyAfter(board, move);
    if (childDepth >= ONE_PLY) {
        repTable->prefetch(key);
        transpositionTable->prefetch(key);
    } else {
        evalHash->prefetch(key);
    }
}

std::array<int, SearchThread::LINE_LENGTH> SearchThread::lineAfter(Board& board, int move, int length) const {
    std::array<int, LINE_LENGTH> line{};
    line[0] = move;
    board.makeMove(move);
    const std::array<int, TranspositionTable::PV_LENGTH> rest = transpositionTable->collectPV(board);
    board.unmakeMove(move);
    for (int k = 0; k + 1 < length && k + 1 < LINE_LENGTH && k < TranspositionTable::PV_LENGTH; ++k) line[k + 1] = rest[k];

    // The table's line stops where an entry on the way has been overwritten; the search's own line
    // goes on from there, as long as the table's is its beginning.
    int fromTable = 1;
    while (fromTable < LINE_LENGTH && line[fromTable] != 0) ++fromTable;
    const std::array<int, LINE_LENGTH>& found = searchLine[0];
    const int foundLength = std::min(searchLineLength[0], LINE_LENGTH);
    if (foundLength <= fromTable || !std::equal(line.begin(), line.begin() + fromTable, found.begin())) return line;
    std::copy(found.begin() + fromTable, found.begin() + foundLength, line.begin() + fromTable);
    return line;
}

inline void SearchThread::extendLine(int ply, int move) {
    std::array<int, LINE_LENGTH>& line = searchLine[ply];
    const std::array<int, LINE_LENGTH>& below = searchLine[ply + 1];
    const int length = std::min(searchLineLength[ply + 1], LINE_LENGTH - 1);
    line[0] = move;
    for (int k = 0; k < length; ++k) line[k + 1] = below[k];
    searchLineLength[ply] = length + 1;
}

void SearchThread::clearOwnTables() {
    if (ownEval) ownEval->clear();
    if (ownPawn) ownPawn->clear();
}

void SearchThread::prepareHelper(const Board& position, const RepTable& game, const Limits& limits) {
    rootBoard = &position;
    rootGame = &game;
    *helperLimits = limits;
    stopSearch.store(false, std::memory_order_relaxed);
    counts.nodes.store(0, std::memory_order_relaxed);
    std::lock_guard<std::mutex> lock(handoverLock);
    handover = Handover();
}

void SearchThread::searchAsHelper() {
    // The copies are made here, in every helper's own thread at once, not one after the other
    // by the main thread before its search.
    *helperBoard = *rootBoard;
    // The game so far and nothing of a search path.
    *ownRep = *rootGame;
    // A table resized since the last search is followed at its new size, empty.
    const Tables& tables = shared.tables;
    if (ownEval->HASHSIZE != tables.evaluation().HASHSIZE) *ownEval = EvalTable(tables.evaluationMegabytes());
    if (ownPawn->HASHSIZE != tables.pawn().HASHSIZE) *ownPawn = PawnTable(tables.pawnMegabytes());
    think(*helperBoard, *helperLimits);
    counts.nodes.store(totalNodesSearched + nodesSearched, std::memory_order_relaxed);
}

std::int64_t SearchThread::reportedNodes() const {
    return totalNodesSearched + shared.helperNodes();
}

void SearchThread::resetSearchState() {
    for (auto& row : searchMoves) row.fill(Move{});
    killers.clear();
    history.clear();
}

void SearchThread::newSearch(int iterationDepth) {
    resetSearchState();
    timeControl = TimeControl();
    clearStop();
    nextTimeCheck = POLL_INTERVAL;
    nodesSearched = 0;
    totalNodesSearched = 0;
    selDepth = 0;
    current_depth = iterationDepth;
}

void SearchThread::finishResult() {
    result_.nodes = totalNodesSearched + shared.helperNodes();
    result_.tbHits = tablebaseHits() + shared.helperTablebaseHits();
}

int SearchThread::shownScore(int score) const {
    if (!rootRankedByTables || score >= Search::MATE_THRESHOLD || score <= -Search::MATE_THRESHOLD) return score;
    return rootTablesScore;
}

void SearchThread::takeLine(const Handover& deeper) {
    result_.best = deeper.best;
    result_.completedDepth = deeper.depth;
    // The line is shown as the main thread's own are, after the extras of its depth.
    reportExtras(deeper.depth);
}

SearchThread::Handover SearchThread::handedOver() const {
    std::lock_guard<std::mutex> lock(handoverLock);
    return handover;
}

bool SearchThread::shouldWeStop() {
    if (index != 0) {
        // A helper tells the main thread how far it got, and the main thread stops it; past the
        // main thread's hard limit it stops by itself.
        counts.nodes.store(totalNodesSearched + nodesSearched, std::memory_order_relaxed);
        return TimeControl::now() > shared.stopTime();
    }
    const std::int64_t t = TimeControl::now();
    if (timeControl.mustStop(t, [this] { return reportedNodes() + nodesSearched; })) return true;
    // The input once a millisecond at most: a look costs the host a system call. Once a stop has
    // been read, what follows it is the front end's.
    if (!timeControl.readsInput() || t == lastInputPoll || timeControl.stopPending()) return false;
    lastInputPoll = t;
    switch (host->poll()) {
        case HostSignal::STOP:
            result_.stopReceived = true;
            // Before the first iteration has completed there is no searched move to answer with:
            // the iteration finishes first, within its limit.
            if (result_.completedDepth == 0) {
                timeControl.deferStop();
                publishStopTime();
                return false;
            }
            return true;
        case HostSignal::PONDERHIT:
            timeControl.ponderhit();
            publishStopTime();
            result_.ponderhitReceived = true;
            result_.stillPondering = false;
            return false;
        case HostSignal::QUIT:
            // The front end ends the program once every thread has stopped.
            result_.quitReceived = true;
            return true;
        case HostSignal::NONE:
            break;
    }
    return false;
}

void SearchThread::publishStopTime() const { shared.publishStopTime(timeControl.stopTime()); }

// The line of a completed iteration, with every thread's nodes so far.
void SearchThread::reportLine(const LineEval& line, int multipv) {
    host->reportLine(
        {line, current_depth, multipv, reportedNodes(), TimeControl::now() - timeControl.startTime(), rootRankedByTables});
}

// What hosts show beside the lines, just before them: the deepest ply and how full the table is.
void SearchThread::reportExtras(int depth) const {
    if (!reportsExtras) return;
    const std::int64_t hits =
        tablebases != nullptr && tablebases->largest() > 0 ? tablebaseHits() + shared.helperTablebaseHits() : -1;
    host->reportExtras({depth, std::max(selDepth, depth), transpositionTable->hashfull(), hits});
}

// The root move about to be searched, in the long iterations of a long search, or a few times a
// second for a host that asked for the extras.
void SearchThread::reportCurrmove(int move, int number) {
    if (current_depth > PROGRESS_MIN_PLIES && timeControl.budget() > PROGRESS_MIN_BUDGET &&
        (TimeControl::now() - timeControl.startTime()) * 2 > timeControl.budget()) {
        host->reportCurrmove({move, number, 0});
    } else if (reportsExtras) {
        // After the first second, the root move being searched, a few times a second at most.
        const std::int64_t elapsed = TimeControl::now() - timeControl.startTime();
        if (elapsed > CURRMOVE_AFTER && elapsed - lastCurrmoveLine >= CURRMOVE_SPACING) {
            lastCurrmoveLine = elapsed;
            host->reportCurrmove({move, number, current_depth});
        }
    }
}

const SearchResult& SearchThread::search(Board& board, const Limits& limits) {
    clearStop();
    return think(board, limits);
}

const SearchResult& SearchThread::think(Board& board, const Limits& limits) {
    startResult(limits);
    totalNodesSearched = 0;
    nodesSearched = 0;
    resetSearchState();
    if (board.gen_allLegalMoves(searchMoves[0].data(), 0) == 0) return result_;

    startLimits(limits, limits.startTime != 0 ? limits.startTime : TimeControl::now());
    rootMovesCount = collectRootMoves(board, limits);
    result_.firstRootMove = searchMoves[0][0].move;
    rootSearchCount = rootMovesCount;
    if (!scoreRootMoves(board)) return result_;

    current_depth = 1;
    while (index != 0 && helperSkipsDepth(index, current_depth) && !timeControl.depthReached(current_depth))
        ++current_depth;
    if (multiPV > 1) iterateMultiPV(board);
    else iterate(board);
    return result_;
}

// The result before the search: nothing found, nothing heard.
void SearchThread::startResult(const Limits& limits) {
    // The lines of an earlier several-line search stay in place: lineCount says none are valid.
    result_.best = LineEval();
    result_.lineCount = 0;
    result_.completedDepth = 0;
    result_.onePlyBestMove = 0;
    result_.firstRootMove = 0;
    result_.stopReceived = false;
    result_.ponderhitReceived = false;
    result_.quitReceived = false;
    result_.stillPondering = limits.ponder;
    result_.nodes = 0;
    result_.startTime = 0;
    result_.budget = 0;
    result_.tbHits = 0;
    timeControl = TimeControl();
    tablebases = shared.tablebases;
    tbPieces = tablebases != nullptr ? tablebases->probePieces() : 0;
    tbProbeDepth = tablebases != nullptr ? tablebases->probeDepth() : 0;
    rootRankedByTables = limits.tablebaseRoot;
    result_.tablebaseRoot = rootRankedByTables;
    rootTablesScore = limits.tablebaseScore;
    counts.tbHits.store(0, std::memory_order_relaxed);
}

// The clock, the poll and what is reported, from the limits.
void SearchThread::startLimits(const Limits& limits, std::int64_t startTime) {
    lastInputPoll = startTime - 1;
    nextTimeCheck = POLL_INTERVAL;
    reportsExtras = limits.reportsExtras;
    multiPV = std::clamp(limits.multiPV, 1, MULTIPV_MAX);
    linesShown = limits.linesShown > 0 ? std::min(limits.linesShown, multiPV) : multiPV;
    selDepth = 0;
    lastCurrmoveLine = 0;
    if (index == 0) {
        timeControl.start(limits, startTime);
    } else {
        // A helper has no limits of its own: it searches one line until the main thread stops
        // it, and polls only to tell its node count.
        timeControl.startHelper(limits, startTime);
        reportsExtras = false;
        multiPV = 1;
    }
    result_.startTime = startTime;
    result_.budget = timeControl.budget();
}

int SearchThread::collectRootMoves(Board& board, const Limits& limits) {
    Move* root = searchMoves[0].data();
    int moves = board.gen_allLegalMoves(root, 0);
    if (limits.searchMovesCount > 0) {
        // Keep the listed moves, in generation order; none of them legal means no restriction.
        int kept = 0;
        for (int i = 0; i < moves; ++i) {
            bool listed = false;
            for (int j = 0; j < limits.searchMovesCount && !listed; ++j) listed = limits.searchMoves[j] == root[i].move;
            if (listed) root[kept++] = root[i];
        }
        if (kept > 0) moves = kept;
    }
    return moves;
}

bool SearchThread::scoreRootMoves(Board& board) {
    // A move whose scoring a stop cut short has no score.
    Move* root = searchMoves[0].data();
    int bestOnePly = 0;
    for (int i = 0; i < rootMovesCount; ++i) {
        const int m = root[i].move;
        board.makeMove(m);
        root[i].score = -alphaBeta(board, ONE_PLY, -Search::INFINITE_SCORE, Search::INFINITE_SCORE, false, 1, m);
        board.unmakeMove(m);
        if (stopped()) break;
        if (i == 0 || root[i].score > bestOnePly) {
            bestOnePly = root[i].score;
            result_.onePlyBestMove = m;
        }
    }
    return !stopped();
}

// Iterative deepening of a one-line search, each iteration in a window around the last score.
void SearchThread::iterate(Board& board) {
    int alpha = -Search::INFINITE_SCORE;
    int beta = Search::INFINITE_SCORE;
    while (current_depth <= MAX_ITERATIONS) {
        const Move best = aspirationSearch(board, alpha, beta);
        if (stopped()) return;
        const int score = best.score;

        // As many moves as a walk from the root gives, the best move included.
        result_.best = LineEval(lineAfter(board, best.move, TranspositionTable::PV_WALK_LIMIT), shownScore(score));
        result_.completedDepth = current_depth;
        if (index == 0) {
            reportExtras(current_depth);
            reportLine(result_.best, 0);
        } else {
            std::lock_guard<std::mutex> lock(handoverLock);
            handover = Handover{result_.best, current_depth};
        }

        alpha = score - ASPIRATION_WINDOW;
        if (alpha <= -Search::INFINITE_SCORE) alpha = -Search::INFINITE_SCORE;
        beta = score + ASPIRATION_WINDOW;
        if (beta >= Search::INFINITE_SCORE) beta = Search::INFINITE_SCORE;

        if (finishAfterIteration(score)) return;

        ++current_depth;
        // A helper leaves out no depth past the one asked for: its line is then the answer.
        while (index != 0 && helperSkipsDepth(index, current_depth) && !timeControl.depthReached(current_depth))
            ++current_depth;
        selDepth = 0;
    }
}

Move SearchThread::aspirationSearch(Board& board, int& alpha, int& beta) {
    int failLows = 0;
    int failHighs = 0;
    while (true) {
        const Move best = alphaBetaRoot(board, current_depth * ONE_PLY, alpha, beta);
        const int score = best.score;
        if (stopped()) return best;

        if (score <= alpha) {
            ++failLows;
            if (failLows == 1) alpha -= FAIL_WIDEN_FIRST;
            else if (failLows == 2) alpha -= FAIL_WIDEN_SECOND;
            else alpha = -Search::INFINITE_SCORE;
        } else if (score >= beta) {
            ++failHighs;
            if (failHighs == 1) beta += FAIL_WIDEN_FIRST;
            else if (failHighs == 2) beta += FAIL_WIDEN_SECOND;
            else beta = Search::INFINITE_SCORE;
        } else if (best.move == 0) {
            // No move above alpha comes back as score 0: with alpha < 0 < beta it lands here, and
            // the depth is searched again with the full window (the fail counts stay).
            alpha = -Search::INFINITE_SCORE;
            beta = Search::INFINITE_SCORE;
        } else {
            return best;
        }
    }
}

// The stop rule after a completed iteration with this score.
bool SearchThread::finishAfterIteration(int score) {
    if (index != 0) {
        // A helper that completes the depth asked for ends the search: its line is the answer.
        // Not while pondering (the depth does not end that search) nor with several lines, which
        // are the main thread's.
        const bool depthDone = timeControl.depthReached(current_depth);
        if (depthDone && !helperLimits->ponder && helperLimits->multiPV <= 1) shared.stopMain();
        return score == Search::MATE_IN_ONE || depthDone;
    }
    return timeControl.finishAfterIteration(score, current_depth, [this] { return reportedNodes(); });
}

// Several lines: every iteration searches the root once per line with the full window, the moves
// of the earlier lines left out, and reports the lines best first. The first line is the result.
void SearchThread::iterateMultiPV(Board& board) {
    Move* row = searchMoves[0].data();
    const int lines = std::min(multiPV, rootMovesCount);
    while (current_depth <= MAX_ITERATIONS) {
        for (int found = 0; found < lines; ++found) {
            rootSearchCount = rootMovesCount - found;
            const Move best = alphaBetaRoot(board, current_depth * ONE_PLY, -Search::INFINITE_SCORE, Search::INFINITE_SCORE);
            if (stopped()) {
                rootSearchCount = rootMovesCount;
                return;
            }
            const int move = best.move != 0 ? best.move : row[0].move;
            const std::array<int, LINE_LENGTH> line = lineAfter(board, move, LINE_LENGTH);
            multiLines[found] = LineEval(line, best.move != 0 ? shownScore(best.score) : -Search::INFINITE_SCORE);
            // The move leaves the searched range, the others keep their order.
            int at = 0;
            while (at < rootSearchCount && row[at].move != move) ++at;
            const Move kept = row[at];
            for (int k = at; k + 1 < rootSearchCount; ++k) row[k] = row[k + 1];
            row[rootSearchCount - 1] = kept;
        }
        rootSearchCount = rootMovesCount;
        std::stable_sort(multiLines.begin(), multiLines.begin() + lines,
                         [](const LineEval& a, const LineEval& b) { return a.eval > b.eval; });
        result_.best = multiLines[0];
        std::copy(multiLines.begin(), multiLines.begin() + lines, result_.lines.begin());
        result_.lineCount = lines;
        result_.completedDepth = current_depth;
        reportExtras(current_depth);
        // The lines asked to be shown, the best first; one alone is shown as a one-line search's.
        const int shown = std::min(lines, linesShown);
        for (int i = 0; i < shown; ++i) reportLine(multiLines[i], linesShown > 1 ? i + 1 : 0);
        if (finishAfterIteration(result_.best.eval)) return;
        ++current_depth;
        selDepth = 0;
    }
}

Move SearchThread::alphaBetaRoot(Board& board, int depth, int alpha, int beta) {
    Move* row = searchMoves[0].data();
    Move best(0, 0);

    for (int i = 0; i < rootSearchCount; ++i) {
        if (row[i].move == result_.best.line[0]) {
            const Move t = row[i];
            row[i] = row[0];
            row[0] = t;
        }
    }
    MoveOrder::sortMoves(row, depth / ONE_PLY == 1 ? 0 : 1, rootSearchCount);

    int bestScore = -Search::INFINITE_SCORE;
    int boundKind = TranspositionTable::HASH_UPPER;
    int movesSearched = 0;
    searchLineLength[0] = 0;
    for (int i = 0; i < rootSearchCount; ++i) {
        const int m = row[i].move;
        board.makeMove(m);

        if (!stopped()) reportCurrmove(m, movesSearched + 1);

        const int score = searchMove(board, m, depth, alpha, beta, 1, movesSearched == 0, movesSearched >= LMR_MIN_SEARCHED);
        ++movesSearched;
        board.unmakeMove(m);

        row[i].score = static_cast<int>(static_cast<std::uint32_t>(row[i].score) +
                                        static_cast<std::uint32_t>(nodesSearched));
        totalNodesSearched += nodesSearched;
        nodesSearched = 0;

        if (score > bestScore) {
            bestScore = score;
            if (score > alpha) {
                alpha = score;
                best = Move(m, score);
                boundKind = TranspositionTable::HASH_EXACT;
                extendLine(0, m);
            }
        }
    }

    transpositionTable->record(board.zobristKey, current_depth, boundKind, bestScore, best.move);
    return best;
}

int SearchThread::searchMove(Board& board, int move, int depth, int alpha, int beta, int childPly, bool first,
                             bool reduce) {
    if (first) return -alphaBeta(board, depth - ONE_PLY, -beta, -alpha, true, childPly, move);
    const int childDepth =
        reduce && depth > LMR_MIN_DEPTH && !board.isInCheckAfter(move) ? depth - 2 * ONE_PLY : depth - ONE_PLY;
    const int score = -alphaBeta(board, childDepth, -alpha - 1, -alpha, true, childPly, move);
    // A reduced search at or above beta is not searched again.
    if (alpha < score && score < beta) return -alphaBeta(board, depth - ONE_PLY, -beta, -alpha, true, childPly, move);
    return score;
}

// Makes, searches and takes back one move of an alpha-beta node; true when it cut off.
bool SearchThread::tryMove(Board& board, Node& node, int m, bool quietPhase) {
    const int from = Move::fromIndex(m);
    const int to = Move::toIndex(m);
    const int piece = Move::pieceMoving(m);
    // A pawn arriving on its seventh rank: nothing later at this node is reduced.
    if ((piece == Definitions::W_PAWN && Board::rank(to) == 6) || (piece == Definitions::B_PAWN && Board::rank(to) == 1))
        node.noReduction = true;

    board.makeMove(m);
    ++nodesSearched;
    // The child's first table probe: the transposition table above the horizon, the evaluation
    // table at it. Only a hint to the memory system.
    if (node.depth > 2 * ONE_PLY - 1) {
        repTable->prefetch(board.zobristKey);
        transpositionTable->prefetch(board.zobristKey);
    } else {
        evalHash->prefetch(board.zobristKey);
    }
    if (leftInCheck(board, m, node.inCheck)) {
        board.unmakeMove(m);
        return false;
    }
    history.of(from, to).tries += node.depth;

    const int alpha = node.alpha;
    const int beta = node.beta;
    const int score = searchMove(board, m, node.depth, alpha, beta, node.ply + 1, node.movesSearched == 0,
                                 node.movesSearched >= LMR_MIN_SEARCHED && quietPhase && !node.noReduction);
    board.unmakeMove(m);
    ++node.movesSearched;

    if (score <= node.bestScore) return false;
    if (score < beta) {
        node.bestScore = score;
        if (score > alpha) {
            node.alpha = score;
            node.bestMove = m;
            node.boundKind = TranspositionTable::HASH_EXACT;
            extendLine(node.ply, m);
        }
        return false;
    }

    history.of(from, to).cuts += node.depth;
    if (!stopped())
        transpositionTable->record(node.key, node.depthPlies, TranspositionTable::HASH_LOWER,
                                   TranspositionTable::scoreToTable(score, node.ply), m);
    searchMoves[node.ply][0].move = m;
    repTable->removeRep(node.key);
    if (Move::capture(m) == Definitions::EMPTY_SQUARE) killers.addKiller(node.ply, m);
    node.cutScore = score;
    return true;
}

// Called by every node, alpha-beta and quiescence alike (a capture sequence full of checks can run
// far longer than any budget), and polls every POLL_INTERVAL of them. Once stopped, every node
// returns at once: its result is thrown away, and no further input may be read, since it belongs
// to the front end.
inline bool SearchThread::pollForStop() {
    if (stopSearch.load(std::memory_order_relaxed)) return true;
    if (timeControl.polls() && --nextTimeCheck == 0) {
        nextTimeCheck = POLL_INTERVAL;
        if (shouldWeStop()) stopSearch.store(true, std::memory_order_relaxed);
    }
    return stopSearch.load(std::memory_order_relaxed);
}

bool SearchThread::tablebaseCut(Board& board, int depthPlies, int alpha, int beta, int ply, int& value) {
    const int wdl = tablebases->probeWdl(board);
    if (wdl == Tablebases::FAILED) return false;
    counts.tbHits.fetch_add(1, std::memory_order_relaxed);
    value = tablebases->wdlScore(wdl, ply);
    const int bound = value > 0   ? TranspositionTable::HASH_LOWER
                      : value < 0 ? TranspositionTable::HASH_UPPER
                                  : TranspositionTable::HASH_EXACT;
    if (bound == TranspositionTable::HASH_EXACT || (bound == TranspositionTable::HASH_LOWER && value >= beta) ||
        (bound == TranspositionTable::HASH_UPPER && value <= alpha)) {
        if (!stopped()) transpositionTable->record(board.zobristKey, depthPlies, bound, value, 0);
        searchMoves[ply][0].move = 0;
        return true;
    }
    return false;
}

int SearchThread::alphaBeta(Board& board, int depth, int alpha, int beta, bool allowNull, int ply, int lastMove) {
    if (pollForStop()) return 0;
    if (ply > selDepth) selDepth = ply;
    // No line below this node until one of its moves raises alpha.
    searchLineLength[ply] = 0;
    // The hard ply limit: no row is left below this node.
    if (ply >= MAX_PLY) return evaluation->evaluate(board);

    TranspositionTable& tt = *transpositionTable;
    RepTable& rep = *repTable;
    const std::int64_t key = board.zobristKey;
    int depthPlies = depth / ONE_PLY;

    // Draws by repetition (the game and the search path are both in the table) and fifty moves.
    if (depthPlies != current_depth && rep.repExists(key)) return 0;
    if (board.movesFifty >= 100) return 0;

    // Transposition cutoff, by the depth before the check extension.
    TranspositionTable::Entry entry;
    if (tt.find(key, entry) && entry.word != 0 && TranspositionTable::depthOf(entry.word) >= depthPlies) {
        const int flag = TranspositionTable::flagOf(entry.word);
        const int eval = TranspositionTable::scoreFromTable(TranspositionTable::evalOf(entry.word), ply);
        if (flag == TranspositionTable::HASH_EXACT || (flag == TranspositionTable::HASH_UPPER && eval <= alpha) ||
            (flag == TranspositionTable::HASH_LOWER && eval >= beta)) {
            searchMoves[ply][0].move = entry.move;
            return eval;
        }
    }

    // The endgame tables, right after a capture or pawn move: their result cuts as a bound does.
    if (tbPieces != 0 && board.movesFifty == 0 && depthPlies >= tbProbeDepth && tablebases->covers(board)) [[unlikely]] {
        int value;
        if (tablebaseCut(board, depthPlies, alpha, beta, ply, value)) return value;
    }

    const bool inCheck = lastMove != 0 ? board.isInCheckAfter(lastMove) : board.isInCheck();
    if (inCheck) depth += ONE_PLY;
    depthPlies = depth / ONE_PLY;

    if (depthPlies <= 0) return quiescentSearch(board, alpha, beta, ply, inCheck);

    Node node{key, depth, depthPlies, alpha, beta, ply, 0, 0, -Search::INFINITE_SCORE, TranspositionTable::HASH_UPPER,
              false, 0, inCheck};

    // Null move, in null-window nodes outside pawn endings.
    if (beta - alpha < 2 && allowNull && !inCheck && depth > ONE_PLY &&
        Evaluation::getGamePhase(board) != PAWN_ENDING_PHASE) {
        board.nullmoveToggle();
        rep.prefetch(board.zobristKey);
        tt.prefetch(board.zobristKey);
        const int nullDepth = depth <= NULL_MOVE_DEPTH_LIMIT ? depth - NULL_REDUCTION_SMALL : depth - NULL_REDUCTION_LARGE;
        const int r = -alphaBeta(board, nullDepth, -beta, -beta + 1, false, ply + 1);
        board.nullmoveToggle();
        if (r >= beta) return r;
        // Passing would get us mated: a threat, so nothing here is reduced.
        if (r <= -Search::MATE_THRESHOLD) node.noReduction = true;
    }

    if (stopped()) return 0;

    // Hash move, or one found by a shallower search of a principal-variation node.
    // Probed again: the null-move search may have stored into this slot.
    int hashMove = tt.find(key, entry) ? entry.move : 0;
    if (hashMove != 0) {
        if (!board.validateHashMove(hashMove)) hashMove = 0;
    } else if (beta - alpha > 1 && depthPlies >= IID_MIN_PLIES) {
        alphaBeta(board, depth - IID_REDUCTION, alpha, beta, false, ply + 1);
        hashMove = searchMoves[ply + 1][0].move;
        if (hashMove != 0 && !board.validateHashMove(hashMove)) hashMove = 0;
    }

    if (hashMove != 0) prefetchChild(board, hashMove, depth - ONE_PLY);
    rep.recordRep(key);

    // The moves in their staged order.
    Move* row = searchMoves[ply].data();
    MovePicker picker(board, row, hashMove, killers, history, exchange, ply);
    const auto fetch = [&](int move) { prefetchChild(board, move, depth - ONE_PLY); };
    for (int m = picker.next(fetch); m != 0; m = picker.next(fetch))
        if (tryMove(board, node, m, picker.quiet())) return node.cutScore;

    if (node.movesSearched > 0) {
        if (!stopped())
            tt.record(key, depthPlies, node.boundKind, TranspositionTable::scoreToTable(node.bestScore, ply), node.bestMove);
        row[0].move = node.bestMove;
        rep.removeRep(key);
        return node.alpha;
    }

    rep.removeRep(key);
    if (inCheck) {
        row[0].move = 0;
        return ply - Search::MATE_SCORE;
    }
    return 0;
}

int SearchThread::quiescentSearch(Board& board, int alpha, int beta, int ply, bool inCheck) {
    if (pollForStop()) return 0;
    if (ply > selDepth) selDepth = ply;
    if (ply >= MAX_PLY) {
        const int e = evaluation->evaluate(board);
        return e <= alpha ? alpha : (e >= beta ? beta : e);
    }
    if (!inCheck) {
        const int standPat = evaluation->evaluate(board);
        if (standPat > alpha) {
            if (standPat >= beta) return beta;
            alpha = standPat;
        }
    }

    Move* row = searchMoves[ply].data();
    int count;
    if (!inCheck) {
        count = board.gen_caps_and_promotions(row, 0);
        for (int i = 0; i < count; ++i) {
            const int m = row[i].move;
            if (Move::moveType(m) == Definitions::PROMOTION_QUEEN) row[i].score = MoveOrder::ORDER_QUEEN_PROMOTION;
            else
                row[i].score = QS_VICTIM_FACTOR * Evaluation::PIECE_VALUE_ARRAY_ABS[Move::capture(m) + 7] -
                               Evaluation::PIECE_VALUE_ARRAY_ABS[Move::pieceMoving(m) + 7];
        }
        MoveOrder::sortMoves(row, 0, count);
    } else {
        count = board.gen_checkEvasions(row, 0);
    }

    const EvalTable& evalTable = *evalHash;
    int movesSearched = 0;
    // Every child's evaluation slot at once, so that the fetches overlap. The pawn slots are left
    // to the evaluation: the pawn table keeps the structures of the search near at hand.
    for (int i = 0; i < count; ++i) evalTable.prefetch(keyAfter(board, row[i].move));
    for (int i = 0; i < count; ++i) {
        const int m = row[i].move;
        // Exchange pruning, only where the capturer is worth more than its victim.
        if (!inCheck && Move::moveType(m) != Definitions::PROMOTION_QUEEN &&
            Evaluation::PIECE_VALUE_ARRAY_ABS[Move::capture(m) + 7] <
                Evaluation::PIECE_VALUE_ARRAY_ABS[Move::pieceMoving(m) + 7] &&
            exchange.see(board, m) < 0)
            continue;
        board.makeMove(m);
        ++nodesSearched;
        evalTable.prefetch(board.zobristKey);
        if (leftInCheck(board, m, inCheck)) {
            board.unmakeMove(m);
            continue;
        }
        ++movesSearched;
        const int score = -quiescentSearch(board, -beta, -alpha, ply + 1, board.isInCheckAfter(m));
        board.unmakeMove(m);
        if (score > alpha) {
            if (score >= beta) return beta;
            alpha = score;
        }
    }
    if (inCheck && movesSearched == 0) return ply - Search::MATE_SCORE;
    return alpha;
}
