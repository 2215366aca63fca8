// Move generation, the validators and check evasions. Nothing here allocates; moves go into
// caller-owned slots.
//
// One ray walker (walkRays) gives every piece move, and one generator body (genMoves) serves
// gen_caps, gen_noncaps and genAllPseudoLegal for either colour; the pawn, en-passant and castling
// rules are helpers that every generator and validator calls.

#include "board/Board.h"

#include <type_traits>

namespace {

using D = Definitions;
using board_detail::attackCode;
using board_detail::kindAttacksAlong;
using board_detail::onBoard;

// Where generated moves go: a run of move slots, a run of plain move ints, or nowhere. A sink
// that is off costs nothing: the code that would fill it is not compiled. putIf(move, keep) puts
// the move only when `keep` holds. A sink over a buffer of its own with a spare slot
// (ScratchSink) does it without a branch, since whether the next square holds an enemy is
// anyone's guess: it writes the move in any case and moves on only when it keeps it.
struct SlotSink {
    static constexpr bool ON = true;
    Move* at;
    void put(int move) { (at++)->move = move; }
    void putIf(int move, bool keep) {
        if (keep) put(move);
    }
};
struct ScratchSink {
    static constexpr bool ON = true;
    int* at;
    void put(int move) { *at++ = move; }
    void putIf(int move, bool keep) {
        *at = move;
        at += keep;
    }
};
struct NoSink {
    static constexpr bool ON = false;
    void put(int) {}
    void putIf(int, bool) {}
};
// Room for every capture of a position and the spare slot.
constexpr int CAPTURE_ROOM = 257;

// The ray walker: from the piece on `index` along the first `count` steps of `delta`, one square
// (not Sliding) or up to the first occupied square. Each empty square gives a quiet move at
// `quiet`, nearest first; the first occupied square gives a capture at `caps` when it holds an
// enemy. The two sinks may be one and the same, for the moves in the order of the squares.
template <bool Sliding, class Quiet, class Caps>
[[gnu::always_inline]] inline void walkRays(const int* b, int index, const int* delta, int count, Quiet& quiet,
                                            Caps& caps) {
    const int p = b[index];
    const int base = index | (p + 7) << 14;
    for (int j = 0; j < count; ++j) {
        const int d = delta[j];
        int sq = index + d;
        if (!onBoard(sq)) continue;
        if (Sliding) {
            while (b[sq] == 0) {
                if constexpr (Quiet::ON) quiet.put(base | sq << 7 | 7 << 18);
                sq += d;
                if (!onBoard(sq)) break;
            }
            if (!onBoard(sq)) continue;
        } else if constexpr (!Quiet::ON) {
            // Captures alone: an empty square is no enemy either.
            const int t = b[sq];
            caps.putIf(base | sq << 7 | (t + 7) << 18, p * t < 0);
            continue;
        } else if (b[sq] == 0) {
            quiet.put(base | sq << 7 | 7 << 18);
            continue;
        }
        if constexpr (Caps::ON) {
            const int t = b[sq];
            if (p * t < 0) caps.put(base | sq << 7 | (t + 7) << 18);
        }
    }
}

// The walker with the sliding flag chosen at run time, for gen_caps_delta and gen_noncaps_delta.
template <class Quiet, class Caps>
void walkDelta(const int* b, int index, const int* delta, int count, bool sliding, Quiet& quiet, Caps& caps) {
    if (sliding) walkRays<true>(b, index, delta, count, quiet, caps);
    else walkRays<false>(b, index, delta, count, quiet, caps);
}

// RAYS[i][s]: the squares from s along queen_delta[i] to the edge of the board, s itself not
// included (queen_delta's lines 0-3 are the bishop's, 4-7 the rook's, each in its own order).
constexpr std::array<std::array<std::uint64_t, 64>, 8> makeRays() {
    std::array<std::array<std::uint64_t, 64>, 8> rays{};
    for (int i = 0; i < 8; ++i)
        for (int sq = 0; sq < 128; ++sq) {
            if (!onBoard(sq)) continue;
            for (int t = sq + D::queen_delta[i]; t >= 0 && t < 128 && onBoard(t); t += D::queen_delta[i])
                rays[i][Board::square64(sq)] |= std::uint64_t{1} << Board::square64(t);
        }
    return rays;
}
constexpr std::array<std::array<std::uint64_t, 64>, 8> RAYS = makeRays();
static_assert(RAYS[3][0] == 0x8040201008040200ull && RAYS[7][0] == 0x0101010101010100ull && RAYS[0][0] == 0);

// The squares one step of a piece reaches from each square, as a set: STEP_TARGETS[0] the
// knight's, [1] the king's, [2] a white pawn's captures, [3] a black pawn's.
constexpr std::uint64_t stepTargets(int sq, const int* deltas, int count) {
    std::uint64_t set = 0;
    for (int i = 0; i < count; ++i) {
        const int t = sq + deltas[i];
        if (t >= 0 && t < 128 && onBoard(t)) set |= std::uint64_t{1} << Board::square64(t);
    }
    return set;
}
constexpr std::array<std::array<std::uint64_t, 64>, 4> makeStepTargets() {
    constexpr int whitePawn[] = {15, 17};
    constexpr int blackPawn[] = {-15, -17};
    std::array<std::array<std::uint64_t, 64>, 4> targets{};
    for (int sq = 0; sq < 128; ++sq) {
        if (!onBoard(sq)) continue;
        const int s = Board::square64(sq);
        targets[0][s] = stepTargets(sq, D::knight_delta.data(), 8);
        targets[1][s] = stepTargets(sq, D::king_delta.data(), 8);
        targets[2][s] = stepTargets(sq, whitePawn, 2);
        targets[3][s] = stepTargets(sq, blackPawn, 2);
    }
    return targets;
}
constexpr std::array<std::array<std::uint64_t, 64>, 4> STEP_TARGETS = makeStepTargets();
constexpr int KNIGHT_STEPS = 0, KING_STEPS = 1;
constexpr int pawnSteps(int side) { return side == 1 ? 2 : 3; }
static_assert(STEP_TARGETS[KNIGHT_STEPS][0] == 0x20400ull && STEP_TARGETS[KING_STEPS][63] == 0x40c0000000000000ull);
static_assert(STEP_TARGETS[2][8] == 0x20000ull && STEP_TARGETS[3][15] == 0x40ull && STEP_TARGETS[2][63] == 0);

// The enemy pieces of `side` as a set of squares.
inline std::uint64_t enemiesOf(const Board& board, int side) {
    std::uint64_t enemies = 0;
    for (int code = D::W_KING; code <= D::W_PAWN; ++code) {
        const Board::PieceList& list = board.listFor(-side * code);
        for (int j = 0; j < list.count; ++j) enemies |= std::uint64_t{1} << Board::square64(list.pieces[j]);
    }
    return enemies;
}

// The captures of the slider on `index` along queen_delta's lines first .. last - 1, in that order:
// the moves of walkRays<true> with no quiet sink. A line without an enemy piece anywhere on it can
// give none and is not walked.
template <class Caps>
[[gnu::always_inline]] inline void walkCaptureLines(const int* b, int index, int first, int last,
                                                    std::uint64_t enemies, Caps& caps) {
    const int p = b[index];
    const int base = index | (p + 7) << 14;
    const int from = Board::square64(index);
    for (int i = first; i < last; ++i) {
        if ((RAYS[i][from] & enemies) == 0) continue;
        const int d = D::queen_delta[i];
        int sq = index + d;
        while (b[sq] == 0) sq += d;  // an enemy further on the line stops the walk on the board
        const int t = b[sq];
        caps.putIf(base | sq << 7 | (t + 7) << 18, p * t < 0);
    }
}

// Knights, bishops, rooks, queens of `side`, each kind in list order, then the king.
template <class Quiet, class Caps>
[[gnu::always_inline]] inline void walkPieces(const Board& board, int side, Quiet& quiet, Caps& caps) {
    const int* const b = board.boardArray.data();
    const Board::PieceList& knights = board.listFor(side * D::W_KNIGHT);
    for (int j = 0; j < knights.count; ++j) walkRays<false>(b, knights.pieces[j], D::knight_delta.data(), 8, quiet, caps);
    const Board::PieceList& bishops = board.listFor(side * D::W_BISHOP);
    const Board::PieceList& rooks = board.listFor(side * D::W_ROOK);
    const Board::PieceList& queens = board.listFor(side * D::W_QUEEN);
    for (int j = 0; j < bishops.count; ++j) walkRays<true>(b, bishops.pieces[j], D::bishop_delta.data(), 4, quiet, caps);
    for (int j = 0; j < rooks.count; ++j) walkRays<true>(b, rooks.pieces[j], D::rook_delta.data(), 4, quiet, caps);
    for (int j = 0; j < queens.count; ++j) walkRays<true>(b, queens.pieces[j], D::queen_delta.data(), 8, quiet, caps);
    walkRays<false>(b, board.listFor(side * D::W_KING).pieces[0], D::king_delta.data(), 8, quiet, caps);
}

// walkPieces with captures alone, given the enemy pieces as a set: a knight or king with no enemy
// among its targets, and a slider's line without one, is not walked. The captures and their
// order are walkPieces's.
template <class Caps>
[[gnu::always_inline]] inline void walkPieceCaptures(const Board& board, int side, std::uint64_t enemies, Caps& caps) {
    NoSink none;
    const int* const b = board.boardArray.data();
    const Board::PieceList& knights = board.listFor(side * D::W_KNIGHT);
    for (int j = 0; j < knights.count; ++j) {
        const int from = knights.pieces[j];
        if ((STEP_TARGETS[KNIGHT_STEPS][Board::square64(from)] & enemies) != 0)
            walkRays<false>(b, from, D::knight_delta.data(), 8, none, caps);
    }
    const Board::PieceList& bishops = board.listFor(side * D::W_BISHOP);
    const Board::PieceList& rooks = board.listFor(side * D::W_ROOK);
    const Board::PieceList& queens = board.listFor(side * D::W_QUEEN);
    for (int j = 0; j < bishops.count; ++j) walkCaptureLines(b, bishops.pieces[j], 0, 4, enemies, caps);
    for (int j = 0; j < rooks.count; ++j) walkCaptureLines(b, rooks.pieces[j], 4, 8, enemies, caps);
    for (int j = 0; j < queens.count; ++j) walkCaptureLines(b, queens.pieces[j], 0, 8, enemies, caps);
    const int king = board.listFor(side * D::W_KING).pieces[0];
    if ((STEP_TARGETS[KING_STEPS][Board::square64(king)] & enemies) != 0)
        walkRays<false>(b, king, D::king_delta.data(), 8, none, caps);
}

constexpr int lastRank(int side) { return side == 1 ? 7 : 0; }
constexpr int pawnStartRank(int side) { return side == 1 ? 1 : 6; }

// A pawn move to `to`: the four promotions (queen, rook, bishop, knight) when it `promotes`, else
// one move of type 0.
template <class Sink>
[[gnu::always_inline]] inline void putPawnMove(Sink& sink, int pawn, int from, int to, int captured, bool promotes) {
    if (promotes) {
        for (int type = D::PROMOTION_QUEEN; type <= D::PROMOTION_KNIGHT; ++type)
            sink.put(Move::createMove(pawn, from, to, captured, type, 0));
    } else {
        sink.put(Move::createMove(pawn, from, to, captured, 0, 0));
    }
}

// The pushes of the pawn of `side` on `from`: onto the last rank the four promotions (only the
// queen's with QueenOnly), else the single step followed by the double step from the pawn's first
// rank. Nothing when the square in front is occupied.
template <bool QueenOnly, class Sink>
[[gnu::always_inline]] inline void pawnPushes(const int* b, int from, int side, Sink& sink) {
    const int pawn = side * D::W_PAWN;
    const int to = from + 16 * side;
    if (b[to] != 0) return;
    if (Board::rank(to) == lastRank(side)) {
        if (QueenOnly) sink.put(Move::createMove(pawn, from, to, 0, D::PROMOTION_QUEEN, 0));
        else putPawnMove(sink, pawn, from, to, 0, true);
        return;
    }
    if (QueenOnly) return;
    sink.put(Move::createMove(pawn, from, to, 0, 0, 0));
    if (Board::rank(from) == pawnStartRank(side) && b[to + 16 * side] == 0)
        sink.put(Move::createMove(pawn, from, to + 16 * side, 0, 0, 0));
}

// A push of the pawn of `side` on `from` reaches `to`: one step, or two from its first rank over an
// empty square. Whether `to` itself is empty is the caller's test.
inline bool pawnPushReaches(const int* b, int from, int to, int side) {
    return to == from + 16 * side ||
           (Board::rank(from) == pawnStartRank(side) && to == from + 32 * side && b[from + 16 * side] == 0);
}

// The captures of the pawn of `side` on `from`: toward +17 before +15 (-17 before -15 for Black).
template <class Sink>
[[gnu::always_inline]] inline void pawnCaptures(const int* b, int from, int side, Sink& sink) {
    const int pawn = side * D::W_PAWN;
    for (const int to : {from + 17 * side, from + 15 * side}) {
        if (!onBoard(to)) continue;
        const int t = b[to];
        if (Board::rank(to) != lastRank(side)) sink.putIf(Move::createMove(pawn, from, to, t, 0, 0), t * side < 0);
        else if (t * side < 0) putPawnMove(sink, pawn, from, to, t, true);
    }
}

// A pawn of `side` captures from `from` to `to`, a diagonal step forward.
constexpr bool pawnCaptureStep(int from, int to, int side) { return to - from == 17 * side || to - from == 15 * side; }

}  // namespace

bool Board::legalByTrying(int move, int king) {
    makeMove(move);
    // toMove is now the opponent; the mover's king must not be attacked by it.
    const int kingNow = Move::fromIndex(move) == king ? Move::toIndex(move) : king;
    const bool legal = !isAttacked(kingNow, toMove);
    unmakeMove(move);
    return legal;
}

// ---------------------------------------------------------------------------------------------
// Move generation

int Board::gen_caps_delta(int index, const int* delta, int count, bool sliding, Move* moves, int startIndex) {
    SlotSink caps{moves + startIndex};
    NoSink none;
    walkDelta(boardArray.data(), index, delta, count, sliding, none, caps);
    return static_cast<int>(caps.at - (moves + startIndex));
}

int Board::gen_noncaps_delta(int index, const int* delta, int count, bool sliding, Move* moves, int startIndex) {
    SlotSink quiet{moves + startIndex};
    NoSink none;
    walkDelta(boardArray.data(), index, delta, count, sliding, quiet, none);
    return static_cast<int>(quiet.at - (moves + startIndex));
}

template <class Sink>
inline void Board::enPassantCaptures(int side, Sink& sink) const {
    const int ep = enPassant;
    if (ep == -1 || rank(ep) != (side == 1 ? 5 : 2) || !enPassantPawnThere(ep)) return;
    const int pawn = side * D::W_PAWN;
    for (const int from : {ep - 17 * side, ep - 15 * side})
        if (boardArray[from] == pawn) sink.put(Move::createMove(pawn, from, ep, -pawn, D::EN_PASSANT_CAPTURE, 0));
}

inline bool Board::castleOpen(int side, int wing, int kingAttacked) const {
    const int c = side == 1 ? 0 : 1;
    const int rights = c == 0 ? white_castle : black_castle;
    const int king = c == 0 ? 4 : 116;
    const CastleSquares& cs = CASTLE_SQUARES[c][wing];
    if ((rights & (wing == 0 ? D::CASTLE_SHORT : D::CASTLE_LONG)) == 0 || boardArray[king] != side * D::W_KING ||
        boardArray[cs.rookFrom] != side * D::W_ROOK)
        return false;
    const int step = wing == 0 ? 1 : -1;
    for (int sq = king + step; sq != cs.rookFrom; sq += step)
        if (boardArray[sq] != 0) return false;
    const bool inCheck = kingAttacked >= 0 ? kingAttacked != 0 : isAttacked(king, -side);
    return !inCheck && !isAttacked(cs.rookTo, -side);  // the rook's target is the square the king crosses
}

// Castling first (standard: short, then long), then the pawns in list order, each with its pushes
// and then its captures, then en passant, then the pieces. The king and rook of a castling must
// stand on their squares: rights read from a FEN may claim otherwise, and moving a piece that is
// not there would corrupt the lists.
template <int Side, class Quiet, class Caps>
void Board::genMoves(Quiet& quiet, Caps& caps, int kingAttacked) {
    const int* const b = boardArray.data();
    if constexpr (Quiet::ON) {
        if (chess960) {
            if (kingAttacked != 1) quiet.at = genCastling960(quiet.at);
        } else if ((Side == 1 ? white_castle : black_castle) != 0) {
            const int king = Side == 1 ? 4 : 116;
            if (castleOpen(Side, 0, kingAttacked))
                quiet.put(Move::createMove(Side * D::W_KING, king, king + 2, 0, D::SHORT_CASTLE, 0));
            if (castleOpen(Side, 1, kingAttacked))
                quiet.put(Move::createMove(Side * D::W_KING, king, king - 2, 0, D::LONG_CASTLE, 0));
        }
    }
    const PieceList& pawns = listFor(Side * D::W_PAWN);
    if constexpr (!Quiet::ON) {
        // Captures alone: a piece with no enemy among the squares it could take on is passed by.
        const std::uint64_t enemies = enemiesOf(*this, Side);
        for (int j = 0; j < pawns.count; ++j) {
            const int pawn = pawns.pieces[j];
            if ((STEP_TARGETS[pawnSteps(Side)][square64(pawn)] & enemies) != 0) pawnCaptures(b, pawn, Side, caps);
        }
        enPassantCaptures(Side, caps);
        walkPieceCaptures(*this, Side, enemies, caps);
        return;
    }
    for (int j = 0; j < pawns.count; ++j) {
        const int pawn = pawns.pieces[j];
        pawnPushes<false>(b, pawn, Side, quiet);
        if constexpr (Caps::ON) pawnCaptures(b, pawn, Side, caps);
    }
    if constexpr (Caps::ON) enPassantCaptures(Side, caps);
    walkPieces(*this, Side, quiet, caps);
}

template <class Quiet, class Caps>
inline void Board::genMovesToMove(Quiet& quiet, Caps& caps, int kingAttacked) {
    if (toMove == 1) genMoves<1>(quiet, caps, kingAttacked);
    else genMoves<-1>(quiet, caps, kingAttacked);
}

// Into a buffer of its own first: the branchless sink writes a slot past the moves it keeps.
int Board::gen_caps(Move* moves, int startIndex) {
    int caps[CAPTURE_ROOM];
    ScratchSink out{caps};
    NoSink none;
    genMovesToMove(none, out, -1);
    const int n = static_cast<int>(out.at - caps);
    for (int j = 0; j < n; ++j) moves[startIndex + j].move = caps[j];
    return n;
}

int Board::gen_caps_and_promotions(Move* moves, int startIndex) {
    const int n = gen_caps(moves, startIndex);
    SlotSink out{moves + startIndex + n};
    const PieceList& pawns = listFor(toMove * D::W_PAWN);
    for (int j = 0; j < pawns.count; ++j) pawnPushes<true>(boardArray.data(), pawns.pieces[j], toMove, out);
    return static_cast<int>(out.at - (moves + startIndex));
}

// Castling tests the king's square and the square it crosses; the target is left to the legality
// test after the move.
int Board::gen_noncaps(Move* moves, int startIndex) {
    SlotSink quiet{moves + startIndex};
    NoSink none;
    genMovesToMove(quiet, none, -1);
    return static_cast<int>(quiet.at - (moves + startIndex));
}

// gen_noncaps followed by gen_caps, in one pass over the pieces: the moves and their order are the
// same, quiet moves from startIndex and the captures after them. Returns both counts.
void Board::genAllPseudoLegal(Move* moves, int startIndex, int& quietCount, int& captureCount, bool inCheck) {
    int caps[CAPTURE_ROOM];
    SlotSink quiet{moves + startIndex};
    ScratchSink capsOut{caps};
    genMovesToMove(quiet, capsOut, inCheck ? 1 : 0);
    quietCount = static_cast<int>(quiet.at - (moves + startIndex));
    captureCount = static_cast<int>(capsOut.at - caps);
    for (int j = 0; j < captureCount; ++j) quiet.put(caps[j]);
}

// The legal moves are the generated moves after which the mover's king is not attacked, in
// generated order, packed from startIndex; the rest of the range is cleared to 0.
//
// Legality as if every move were made and taken back, and the piece lists left exactly as that
// would leave them: taking back a capture re-adds the captured piece at the end of its list, an en
// passant the captured pawn, a promotion the pawn, and that order feeds every later generation.
// Moves out of check are tried on the board. Otherwise each move is tested as it is generated:
// en passant is tried on the board; castling is tested with king and rook set on their new
// squares. A king step is legal when its target is not attacked with the king lifted off its
// square. Any other move can expose the king only by leaving the line between the king and an
// enemy slider, so it is legal unless its piece is pinned and steps off the pin line. Those moves
// are not made; their list bookkeeping is replayed in generated order instead.
int Board::gen_allLegalMoves(Move* moves, int startIndex) {
    const int side = toMove;
    const int king = side == 1 ? w_king.pieces[0] : b_king.pieces[0];
    if (!isAttacked(king, -side)) return genLegalOutOfCheck(moves, startIndex, king);

    int q = 0;
    int c = 0;
    genAllPseudoLegal(moves, startIndex, q, c, true);
    const int end = startIndex + q + c;
    int k = 0;
    for (int j = startIndex; j < end; ++j) {
        const int m = moves[j].move;
        moves[j].move = 0;
        if (legalByTrying(m, king)) moves[startIndex + k++].move = m;
    }
    return k;
}

// Making and taking back a move changes a list only where a piece leaves it and comes back at its
// end: the captured piece (the passed pawn of en passant) and the promoting pawn.
int Board::countLegalMoves(Move* moves) {
    const int n = gen_allLegalMoves(moves, 0);
    const int side = toMove;
    for (int i = 0; i < n; ++i) {
        const int m = moves[i].move;
        const int type = Move::moveType(m);
        const int captured = Move::capture(m);
        if (captured == 0 && type < D::EN_PASSANT_CAPTURE) continue;
        const int to = Move::toIndex(m);
        if (type == D::EN_PASSANT_CAPTURE) {
            cycleToEnd(listFor(-side * D::W_PAWN), to - 16 * side);
            continue;
        }
        if (captured != 0) cycleToEnd(listFor(captured), to);
        if (type >= D::PROMOTION_QUEEN) cycleToEnd(listFor(side * D::W_PAWN), Move::fromIndex(m));
    }
    return n;
}

void Board::findPins(int king, Pins& pins) const {
    const int side = toMove;
    pins.count = 0;
    for (const int kind : {D::W_BISHOP, D::W_ROOK, D::W_QUEEN}) {
        const PieceList& list = listFor(-side * kind);
        for (int j = 0; j < list.count; ++j) {
            const int from = list.pieces[j];
            if (!kindAttacksAlong(kind, attackCode(king, from))) continue;
            const int step = D::DELTA_ARRAY[from - king + 128];  // from the king toward the slider
            int blocker = -1;
            bool pinned = true;
            for (int sq = king + step; sq != from; sq += step) {
                const int p = boardArray[sq];
                if (p == 0) continue;
                if (blocker != -1 || p * side < 0) {
                    pinned = false;
                    break;
                }
                blocker = sq;
            }
            if (pinned && blocker != -1 && pins.count < 8) {
                pins.squares[pins.count] = blocker;
                pins.steps[pins.count] = step;
                ++pins.count;
            }
        }
    }
}

// The promotions' own-pawn bookkeeping waits until generation is over, since the generator walks
// the pawn list; the old order had every quiet move's before every capture's, so the two kinds are
// kept apart. The captured pieces' lists are the enemy's, which generation does not walk.
template <class Slot>
struct Board::LegalSink {
    static constexpr bool ON = true;
    Slot* at;
    Board& board;
    const Pins& pins;
    const int king;
    int* const promotions;  // the from squares of the promotions, in generated order
    int promotionCount = 0;
    int illegal = 0;

    void putIf(int m, bool keep) {
        if (keep) put(m);
    }
    // The common move, a step of an unpinned piece other than the king, is kept at once; the
    // captures' sink takes only captures, the quiet moves' sink none.
    [[gnu::always_inline]] void put(int m) {
        if ((m & 127) == king || Move::moveType(m) != D::ORDINARY_MOVE || pins.count != 0) {
            putTested(m);
            return;
        }
        if constexpr (!std::is_same_v<Slot, Move>) replayCapture(m);
        keep(m, true);
    }

    [[gnu::noinline]] void putTested(int m) {
        const int type = Move::moveType(m);
        const int from = Move::fromIndex(m);
        const int to = Move::toIndex(m);
        bool legal = true;
        if (type == D::EN_PASSANT_CAPTURE) {
            legal = board.legalByTrying(m, king);  // made and taken back: the lists follow
            keep(m, legal);
            return;
        }
        if (type == D::SHORT_CASTLE || type == D::LONG_CASTLE) {
            // Chess960 castling is generated only when legal. Standard castling takes nothing and
            // leaves every list as it was, and the attack test reads only the enemy's lists.
            if (!board.chess960) legal = board.castleTargetSafe(m, king);
            keep(m, legal);
            return;
        }
        if (from == king) {
            // The captured piece on the target neither attacks its own square nor blocks a line to it.
            int* const b = board.boardArray.data();
            const int kingCode = b[king];
            b[king] = 0;
            legal = !board.isAttacked(to, -board.toMove);
            b[king] = kingCode;
        } else {
            for (int p = 0; p < pins.count; ++p) {
                if (pins.squares[p] != from) continue;
                legal = kindAttacksAlong(D::W_QUEEN, attackCode(to, king)) &&
                        D::DELTA_ARRAY[to - king + 128] == pins.steps[p];
                break;
            }
        }
        if (Move::capture(m) != 0) replayCapture(m);
        if (type >= D::PROMOTION_QUEEN) promotions[promotionCount++] = from;
        keep(m, legal);
    }

private:
    void replayCapture(int m) {
        const int captured = Move::capture(m);
        if (captured == D::W_KING || captured == D::B_KING) reportKingCapture(captured);
        else board.cycleToEnd(board.listFor(captured), Move::toIndex(m));
    }
    void keep(int m, bool legal) {
        if (!legal) {
            ++illegal;
        } else if constexpr (std::is_same_v<Slot, Move>) {
            (at++)->move = m;
        } else {
            *at++ = m;
        }
    }
};

// Castling with king and rook on their new squares, as after the move: the king's target is not
// attacked.
bool Board::castleTargetSafe(int move, int king) {
    const int side = toMove;
    const int to = Move::toIndex(move);
    const int kingCode = side * D::W_KING;
    const auto [rookFrom, rookTo] = CASTLE_SQUARES[side == 1 ? 0 : 1][Move::moveType(move) - D::SHORT_CASTLE];
    const int rook = boardArray[rookFrom];
    boardArray[king] = 0;
    boardArray[rookFrom] = 0;
    boardArray[rookTo] = rook;
    boardArray[to] = kingCode;
    const bool safe = !isAttacked(to, -side);
    boardArray[to] = 0;
    boardArray[rookTo] = 0;
    boardArray[rookFrom] = rook;
    boardArray[king] = kingCode;
    return safe;
}

int Board::genLegalOutOfCheck(Move* moves, int startIndex, int king) {
    Pins pins;
    findPins(king, pins);
    // Eight pawns at most can promote: four quiet promotions each, eight captures.
    int quietPromotions[32];
    int capturePromotions[64];
    int caps[CAPTURE_ROOM];
    LegalSink<Move> quiet{moves + startIndex, *this, pins, king, quietPromotions};
    LegalSink<int> capsOut{caps, *this, pins, king, capturePromotions};
    genMovesToMove(quiet, capsOut, 0);
    for (const int* c = caps; c != capsOut.at; ++c) (quiet.at++)->move = *c;
    PieceList& ownPawns = listFor(toMove * D::W_PAWN);
    for (int j = 0; j < quiet.promotionCount; ++j) cycleToEnd(ownPawns, quietPromotions[j]);
    for (int j = 0; j < capsOut.promotionCount; ++j) cycleToEnd(ownPawns, capturePromotions[j]);
    Move* const legalEnd = quiet.at;
    for (int j = 0; j < quiet.illegal + capsOut.illegal; ++j) legalEnd[j].move = 0;
    return static_cast<int>(legalEnd - (moves + startIndex));
}

// ---------------------------------------------------------------------------------------------
// Validators for moves from the hash table and the killer slots

namespace {

// Every square strictly between `from` and `to` on their line is empty.
bool pathClear(const Board& b, int from, int to) {
    const int step = D::DELTA_ARRAY[to - from + 128];
    if (step == 0) return false;
    for (int sq = from + step; sq != to; sq += step)
        if (b.boardArray[sq] != 0) return false;
    return true;
}

}  // namespace

// The castling conditions of both validators: those of the generator, and the king's target not
// attacked. The target is tested too because a Chess960 castling move (the king takes its rook)
// shares the type but must not be made the standard way.
bool Board::castleAllowed(int type, int to) const {
    const int side = toMove;
    const int wing = type == D::SHORT_CASTLE ? 0 : 1;
    return to == (side == 1 ? 4 : 116) + (wing == 0 ? 2 : -2) && castleOpen(side, wing, -1) &&
           !isAttacked(to, -side);
}

bool Board::validateHashMove(int move) {
    if (move == 0) return false;
    const int from = Move::fromIndex(move);
    const int to = Move::toIndex(move);
    const int p = Move::pieceMoving(move);
    const int cap = Move::capture(move);
    const int type = Move::moveType(move);
    const int code = D::ATTACK_ARRAY[to - from + 128];
    if (boardArray[from] != p || code == 0) return false;

    const int kind = toMove == 1 ? p : -p;  // the piece's kind when it belongs to the side to move
    if (kind < 0) return false;
    if (kind >= D::W_QUEEN && kind <= D::W_KNIGHT && !kindAttacksAlong(kind, code)) return false;

    if (kind != D::W_PAWN) {
        if (type == D::SHORT_CASTLE || type == D::LONG_CASTLE)
            return chess960 ? castle960Legal(move) : castleAllowed(type, to);
        if (!pathClear(*this, from, to)) return false;
        return boardArray[to] == cap;
    }

    if (type == D::EN_PASSANT_CAPTURE && to == enPassant) return enPassantPawnThere(enPassant);
    if (cap != 0) return pawnCaptureStep(from, to, toMove) && boardArray[to] == cap;
    return boardArray[to] == 0 && pawnPushReaches(boardArray.data(), from, to, toMove);
}

bool Board::validateKiller(int move) {
    if (move == 0) return false;
    const int from = Move::fromIndex(move);
    const int to = Move::toIndex(move);
    const int p = Move::pieceMoving(move);
    const int type = Move::moveType(move);
    if (boardArray[from] != p) return false;
    // A Chess960 castling move ends on its own rook.
    if (boardArray[to] != 0)
        return chess960 && (type == D::SHORT_CASTLE || type == D::LONG_CASTLE) && castle960Legal(move);
    if (toMove == 1 ? p < 0 : p > 0) return false;

    if (p == toMove * D::W_PAWN) return pawnPushReaches(boardArray.data(), from, to, toMove);
    if (type == D::SHORT_CASTLE || type == D::LONG_CASTLE) return !chess960 && castleAllowed(type, to);
    return pathClear(*this, from, to);
}

// ---------------------------------------------------------------------------------------------
// Check evasions

int Board::gen_checkEvasions(Move* moves, int startIndex) {
    const int s = toMove;
    const int k = s == 1 ? w_king.pieces[0] : b_king.pieces[0];
    const int kc = s == 1 ? D::W_KING : D::B_KING;
    const int n = getAttackers(tempArray.data(), k, -s);
    if (n == 0) return 0;

    const int a = tempArray[0];
    const int step = D::DELTA_ARRAY[k - a + 128];

    // King steps to empty squares and captures, in king_delta order, attacked targets included;
    // never castling.
    SlotSink kingMoves{moves + startIndex};
    walkRays<false>(boardArray.data(), k, D::king_delta.data(), 8, kingMoves, kingMoves);
    int w = static_cast<int>(kingMoves.at - moves);
    if (n > 1) return w - startIndex;  // double check: only the king can move

    w = getAttackingMoves(moves, a, s, w);
    const int checker = boardArray[a];
    if (checker == D::W_PAWN || checker == D::B_PAWN || checker == D::W_KNIGHT || checker == D::B_KNIGHT)
        return w - startIndex;

    // Blocks, from the checker toward the king.
    for (int q = a + step; onBoard(q) && boardArray[q] != kc; q += step) w = getInterveneMoves(moves, q, s, w);
    return w - startIndex;
}

// Pawn captures (promotions on the last rank), en passant when the target is the pawn that has
// just stepped two squares, then the other pieces but the king, in the attack tests' order.
int Board::getAttackingMoves(Move* moves, int square, int side, int startIndex) {
    const int x = square;
    const int t = boardArray[x];
    const int pawn = side * D::W_PAWN;
    SlotSink out{moves + startIndex};
    forEachPawnAttacker(x, side, [&](int from) {
        putPawnMove(out, pawn, from, x, t, rank(x) == lastRank(side));
        return false;
    });
    if (enPassant == x + 16 * side) enPassantCaptures(side, out);
    forEachPieceAttacker<false>(x, side, [&](int from) {
        out.put(Move::createMove(boardArray[from], from, x, t, 0, 0));
        return false;
    });
    return static_cast<int>(out.at - moves);
}

// Pawn pushes onto the empty square (promotions on the last rank), then the other pieces but the
// king that reach it, in the attack tests' order.
int Board::getInterveneMoves(Move* moves, int square, int side, int startIndex) {
    const int x = square;
    const int pawn = side * D::W_PAWN;
    SlotSink out{moves + startIndex};
    const PieceList& pawns = listFor(pawn);
    for (int j = 0; j < pawns.count; ++j)
        if (pawnPushReaches(boardArray.data(), pawns.pieces[j], x, side))
            putPawnMove(out, pawn, pawns.pieces[j], x, 0, rank(x) == lastRank(side));
    forEachPieceAttacker<false>(x, side, [&](int from) {
        out.put(Move::createMove(boardArray[from], from, x, 0, 0, 0));
        return false;
    });
    return static_cast<int>(out.at - moves);
}
