#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "board/Move.h"
#include "def/Definitions.h"
#include "transtable/Zobrist.h"

// Raised by inputFen for text it cannot read; the board is left exactly as it was.
class FenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The one mutable chess position. It is kept twice over: boardArray says what stands on each 0x88
// square, and twelve piece lists say where the pieces of each kind and colour stand, with
// boardArrayUnique giving each occupied square's index inside its list. Beside the position: side
// to move, castling rights, en-passant square (-1 when none), the two counters, both incremental
// keys and the per-ply history that lets a move be taken back.
//
// The order inside a piece list is the order of addPiece calls, changed only by removals (the last
// entry moves into the freed slot); generation, evaluation and attack tests visit pieces in that
// order, so it is part of the engine's behaviour.
//
// Chess960 (chess960 set): king and rooks may start on any squares of the first rank, so each
// castling right names its rook's square (castleRookSquare); castling still ends with the king on
// g1/c1 (g8/c8) and the rook on f1/d1 (f8/d8). A castling move is then written as the king taking
// its own rook: from the king's square to the rook's, type SHORT_CASTLE or LONG_CASTLE, and it is
// generated only when fully legal. The rights keep their two bits per side, and with them the keys.
// In standard mode (the default) none of this is read: castling has its fixed squares.
class Board {
public:
    static constexpr int HISTORY_SIZE = 4096;  // plies of history: game moves plus the search path
    static constexpr int PIECE_LIST_SIZE = 10;  // pieces of one kind and colour

    // One list per piece kind and colour; it keeps its owner's boardArrayUnique in step. The three
    // operations are the board's own list bookkeeping (addToList, removeFromList, moveInList).
    class PieceList {
    public:
        std::array<int, PIECE_LIST_SIZE> pieces{};
        int count = 0;
        Board* owner = nullptr;

        void addPiece(int square);
        void removePiece(int square);
        // Called before boardArray changes, so boardArray[to] still shows what stood there; a
        // non-king piece on `to` is taken off its own list.
        void updateIndex(int from, int to);
    };

    std::array<int, 128> boardArray{};
    std::int64_t zobristKey = 0;
    std::int64_t pawnZobristKey = 0;
    std::array<int, 128> boardArrayUnique{};
    int toMove = 1;
    int enPassant = -1;
    int white_castle = 0;
    int black_castle = 0;
    int movesFifty = 0;
    int movesFull = 0;
    // history[i]: en-passant square (0 for none) in bits 0-6, white_castle in bits 7-8,
    // black_castle in bits 9-10 and the fifty-move counter from bit 16 on, as before move i.
    std::array<int, HISTORY_SIZE> history{};
    std::array<int, HISTORY_SIZE> captureHistory{};
    std::array<std::int64_t, HISTORY_SIZE> zobristHistory{};
    std::array<std::int64_t, HISTORY_SIZE> pawnZobristHistory{};
    int historyIndex = 0;
    std::array<int, 256> tempArray{};
    PieceList w_pawns, b_pawns, w_knights, b_knights, w_bishops, b_bishops, w_rooks, b_rooks, w_queens,
        b_queens, w_king, b_king;
    // Chess960 castling; changed only by setChess960 and inputFen.
    bool chess960 = false;
    // The rook squares of the castling rights, by colour index (0 white) and wing (0 short, 1
    // long); in standard mode the corners. Read in Chess960 mode for the wings whose right stands.
    std::array<std::array<int, 2>, 2> castleRookSquare{{{7, 0}, {119, 112}}};
    // The squares a move from or onto which may take a castling right away: the corners in
    // standard mode, the rook squares of the rights in Chess960 mode.
    std::array<bool, 128> castleRightSquare{};
    // The castling field was read as file letters ("HAha") and is written back so; else the
    // rights are written as KQkq, with a file letter for a rook that is not the outermost one.
    bool fileLetterCastling = false;

    Board();
    Board(const Board& other);
    Board& operator=(const Board& other);

    // The list that holds pieces of `code` (1..6 or -1..-6).
    PieceList& listFor(int code) { return this->*LISTS[code + 6]; }
    const PieceList& listFor(int code) const { return this->*LISTS[code + 6]; }

    // FEN in and out. inputFen reads into a scratch position and commits it only when the text is
    // whole; fields the text leaves out keep their previous values. Throws FenError otherwise:
    // ranks of other than eight squares, unknown letters, more than ten pieces of a kind, pawns on
    // the first or eighth rank, not exactly one king a side, the side not to move in check (its
    // king could be taken), an en-passant field other than "-" or a3..h3/a6..h6, counters that
    // are not plain digits (one or two for the clock), text after the full-move number. Castling
    // rights and the en-passant square are taken as written; castling needs king and rook on
    // their squares and en passant the passed pawn in front of the empty square.
    //
    // In Chess960 mode the castling field is read as the rooks' file letters ("HAha") or as KQkq
    // meaning the outermost rook on that side of the king (X-FEN, which names a file where that
    // would be ambiguous), in any mix. A letter counts only when the king stands on its first rank
    // and a rook of its colour on the named square, on either side of the king; others are dropped.
    void inputFen(const std::string& fen);
    std::string getFen() const;
    void setupStart();
    // Switches between standard chess and Chess960 and keeps the position. Switched on, each
    // castling right names the outermost rook on its side of the king, as KQkq reads in Chess960,
    // and a right without one is dropped; switched off, the rights name the corners again.
    // Setting the mode the board already has changes nothing.
    void setChess960(bool on);

    // The moves made so far can no longer be taken back; the position, its counters and keys stay.
    // A game longer than the history goes on this way, with room for the search's path.
    void forgetHistory() { historyIndex = 0; }

    // Making and unmaking moves (no legality test; the caller tests the king afterwards).
    [[gnu::always_inline]] void makeMove(int move);
    [[gnu::always_inline]] void unmakeMove(int move);
    void nullmoveToggle();

    // Attack tests.
    bool isAttacked(int square, int side) const;
    int getAttackers(int* attackers, int square, int side) const;
    bool isInCheck() const;
    // After makeMove of a move other than a king move or en passant, made by a side that was not
    // in check: whether its king, on `king`, stands attacked now (isAttacked's answer). Only the
    // line through the square the piece left, `from`, can have opened, so that line alone is walked.
    bool exposedByMove(int king, int from) const { return lineOpened(king, from, toMove); }
    // After makeMove(move), in a position where the side now to move was not in check (play always
    // leaves it so): isInCheck's answer, from the move alone. Only the piece on the target can
    // attack the king, or a slider of the mover behind the square it left; castling and en passant
    // are tested in full.
    bool isInCheckAfter(int move) const;
    bool traverseDelta(int attacker, int attacked) const {
        const int step = Definitions::DELTA_ARRAY[attacked - attacker + 128];
        if (step == 0) return false;  // not a line: nothing to walk
        int sq = attacker;
        while (true) {
            sq += step;
            if (sq == attacked) return true;
            if (boardArray[sq] != 0) return false;
        }
    }
    static constexpr int rank(int square) { return square / 16; }
    static constexpr int file(int square) { return square % 16; }
    // The square as a number of the 64 (a1 = 0, b1 = 1 .. h8 = 63).
    static constexpr int square64(int square) { return (square + (square & 7)) >> 1; }
    static constexpr int distance(int a, int b) {
        const int df = a % 16 - b % 16;
        const int dr = a / 16 - b / 16;
        const int adf = df < 0 ? -df : df;
        const int adr = dr < 0 ? -dr : dr;
        return adf > adr ? adf : adr;
    }

    // Generators: write moves[startIndex..] and return how many were written.
    int gen_caps(Move* moves, int startIndex);
    int gen_caps_and_promotions(Move* moves, int startIndex);
    int gen_noncaps(Move* moves, int startIndex);
    int gen_allLegalMoves(Move* moves, int startIndex);
    // The number of legal moves, without making them: gen_allLegalMoves's count, its moves in
    // moves[0..], and the piece lists left as making and taking back each of those moves in turn
    // would then leave them. Perft counts its last ply so.
    int countLegalMoves(Move* moves);
    int gen_caps_delta(int index, const int* delta, int count, bool sliding, Move* moves, int startIndex);
    int gen_noncaps_delta(int index, const int* delta, int count, bool sliding, Move* moves, int startIndex);
    bool validateHashMove(int move);
    bool validateKiller(int move);

    // Check evasions.
    int gen_checkEvasions(Move* moves, int startIndex);
    int getAttackingMoves(Move* moves, int square, int side, int startIndex);
    int getInterveneMoves(Move* moves, int square, int side, int startIndex);

    // Debug consistency check: every list entry names a square holding the list's code, every
    // occupied square is found in its list at boardArrayUnique, and both keys equal their values
    // from scratch. Returns "" when all holds, otherwise the first fault found.
    std::string consistencyFault() const;

private:
    static const std::array<PieceList Board::*, 13> LISTS;  // indexed by code + 6

    // The square `from` is empty: whether a queen, rook or bishop of `attacker` (the colour's sign)
    // now sees `king` through it, the squares between them all empty.
    bool lineOpened(int king, int from, int attacker) const;

    // The pieces of `side` that attack `square`, in the order of the attack tests: the pawns (on
    // square - 17 * side, then square - 15 * side), then knights, bishops, rooks and queens, each
    // kind in list order, then the king when WithKing. visit(from) returns true to stop the walk;
    // the result says whether it stopped. The pawns and the pieces can be walked on their own.
    template <class Visit>
    [[gnu::always_inline]] bool forEachPawnAttacker(int square, int side, Visit&& visit) const;
    template <bool WithKing, class Visit>
    [[gnu::always_inline]] bool forEachPieceAttacker(int square, int side, Visit&& visit) const;
    template <int Kind, class Visit>
    [[gnu::always_inline]] bool forEachAttackerOfKind(int square, int side, Visit& visit) const;
    template <bool WithKing, class Visit>
    [[gnu::always_inline]] bool forEachAttacker(int square, int side, Visit&& visit) const {
        return forEachPawnAttacker(square, side, visit) || forEachPieceAttacker<WithKing>(square, side, visit);
    }

    // The first steps of every make path: the state before the move is read once and saved in the
    // history slot, with `captured` as the piece the move takes, and the move passes to the other
    // side. The caller takes the side and the old en-passant square out of the key.
    struct PriorState {
        int enPassant, whiteCastle, blackCastle, movesFifty, mover;
        std::int64_t key, pawnKey;
    };
    [[gnu::always_inline]] PriorState saveHistory(int captured);

    void bindLists();
    // List bookkeeping: a piece moves from `from` to `to`, before boardArray changes; a non-king
    // piece on `to` leaves its own list.
    [[gnu::always_inline]] void moveInList(PieceList& list, int from, int to) {
        const int i = boardArrayUnique[from];
        boardArrayUnique[from] = -1;
        const int target = boardArray[to];
        if (target != 0) {
            // A king is never taken off its list; capturing one happens only outside legal play.
            if (target == Definitions::W_KING || target == Definitions::B_KING) reportKingCapture(target);
            else removeFromList(listFor(target), to);
        }
        boardArrayUnique[to] = i;
        list.pieces[i] = to;
    }
    // Takes a piece back to an empty square.
    void moveBackInList(PieceList& list, int from, int to) {
        const int i = boardArrayUnique[from];
        boardArrayUnique[from] = -1;
        boardArrayUnique[to] = i;
        list.pieces[i] = to;
    }
    // The rights after a move of `piece` from `from` to `to`: a king move clears its side's; a move
    // from or onto a corner clears that corner's right (a1 is tested before h1).
    // Called only when touchesCastleRights holds: nothing else can change the rights.
    // Inlined into makeMove: a call there, however rare, costs the ordinary move registers.
    bool touchesCastleRights(int piece, int from, int to) const;
    [[gnu::always_inline]] static void updateCastleRights(int piece, int from, int to, int& wc, int& bc);
    // The same for Chess960, out of line: a king move clears its side's rights, a move from or
    // onto a right's rook square clears that right.
    [[gnu::noinline]] void updateCastleRights960(int piece, int from, int to, int& wc, int& bc) const;
    // Where the rook stands before and after castling, by colour index and short/long.
    struct CastleSquares {
        int rookFrom;
        int rookTo;
    };
    static constexpr CastleSquares CASTLE_SQUARES[2][2] = {{{7, 5}, {0, 3}}, {{119, 117}, {112, 115}}};
    void addToList(PieceList& list, int square) {
        boardArrayUnique[square] = list.count;
        list.pieces[list.count] = square;
        ++list.count;
    }
    void removeFromList(PieceList& list, int square) {
        const int last = list.pieces[--list.count];
        const int i = boardArrayUnique[square];
        boardArrayUnique[square] = -1;
        list.pieces[i] = last;
        boardArrayUnique[last] = i;
        list.pieces[list.count] = 0;
    }
    // The en-passant square is empty and the pawn that passed it stands in front of it. Play
    // always leaves it so; a FEN may name any square of the third or sixth rank, and capturing a
    // pawn that is not there would corrupt the lists.
    bool enPassantPawnThere(int ep) const {
        const bool rankSix = ep >= 80;
        return boardArray[ep] == 0 &&
               boardArray[rankSix ? ep - 16 : ep + 16] == (rankSix ? Definitions::B_PAWN : Definitions::W_PAWN);
    }
    // gen_noncaps then gen_caps in one pass over the pieces, the same moves in the same order.
    // `inCheck` says whether the king of the side to move is attacked, which castling needs.
    void genAllPseudoLegal(Move* moves, int startIndex, int& quietCount, int& captureCount, bool inCheck);
    // The one generator body behind gen_caps, gen_noncaps and genAllPseudoLegal, for the side
    // `Side`: quiet moves go to `quiet` and captures to `caps`, either of which may write nothing.
    // `kingAttacked` is 1 or 0 when the caller knows whether the king stands in check, else -1.
    template <int Side, class Quiet, class Caps>
    void genMoves(Quiet& quiet, Caps& caps, int kingAttacked);
    // genMoves for the side to move.
    template <class Quiet, class Caps>
    [[gnu::always_inline]] void genMovesToMove(Quiet& quiet, Caps& caps, int kingAttacked);
    // Standard castling on `wing` (0 short, 1 long) for `side`: the right, king and rook on their
    // squares, the squares between them empty, and neither the king's square nor the one it
    // crosses attacked. The king's target is left to the caller. `kingAttacked` as for genMoves.
    [[gnu::always_inline]] bool castleOpen(int side, int wing, int kingAttacked) const;
    // castleOpen for the side to move, the king's target `to` included, for the validators.
    bool castleAllowed(int type, int to) const;
    // The en-passant captures onto the square the last double step passed, from -17 then -15 of
    // it (+17, +15 for Black); nothing unless that square lies on `side`'s capturing rank.
    template <class Sink>
    [[gnu::always_inline]] void enPassantCaptures(int side, Sink& sink) const;
    // makeMove for castling, en passant and promotions (every move type, in fact).
    [[gnu::noinline]] void makeSpecialMove(int move);
    // unmakeMove for every type but the ordinary move, after the state and the keys are
    // restored; `captured` is what the history says the move took.
    [[gnu::noinline]] void unmakeSpecialMove(int move, int captured);
    // Chess960 castling: king and rook leave their squares and take their new ones, in either
    // order, so that any overlap of the four squares is right.
    void makeCastle960(int move);
    void unmakeCastle960(int move);
    void moveCastlePieces(int c, int kingFrom, int rookFrom, int kingTo, int rookTo);
    // The squares of a Chess960 castle and its colour (0 White, 1 Black).
    struct Castle960Squares {
        int kingFrom, rookFrom, kingTo, rookTo, c;
    };
    static Castle960Squares castle960Squares(int move);
    // Writes the legal Chess960 castling moves of the side to move at `out` (short, then long)
    // and returns the slot after them.
    [[gnu::noinline]] Move* genCastling960(Move* out);
    // The move is one of the castling moves genCastling960 writes here.
    bool castle960Legal(int move);
    // Takes the piece on `square` off its list and adds it again at the end: the net effect of
    // taking a piece off its list and putting it back, as a capture made and taken back does.
    // Done in one step: the last entry takes the piece's slot and the piece takes the last one.
    void cycleToEnd(PieceList& list, int square) {
        const int n = list.count - 1;
        const int last = list.pieces[n];
        const int i = boardArrayUnique[square];
        list.pieces[i] = last;
        boardArrayUnique[last] = i;
        list.pieces[n] = square;
        boardArrayUnique[square] = n;
    }
    // The castling field of a Chess960 position that has rights (see inputFen).
    std::string castlingField960() const;
    // Makes the move, tests the mover's king (standing on `king` before the move) and unmakes it.
    bool legalByTrying(int move, int king);
    // The own pieces alone between the king of the side to move, on `king`, and an enemy slider
    // that sees along that line, each with the step from the king toward the slider.
    struct Pins {
        int squares[8];
        int steps[8];
        int count = 0;
    };
    void findPins(int king, Pins& pins) const;
    // Where legal generation out of check puts its moves, quiet ones straight into the caller's
    // slots (Slot = Move), captures apart (Slot = int) to follow them: each move is tested as it
    // is generated, and the lists changed as making and taking it back would change them.
    template <class Slot>
    struct LegalSink;
    // The legal moves when the side to move is not in check, as gen_allLegalMoves gives them.
    int genLegalOutOfCheck(Move* moves, int startIndex, int king);
    // A standard castling move of the side to move, whose king stands on `king`: with king and
    // rook on their new squares, the king's target is not attacked.
    bool castleTargetSafe(int move, int king);
    static void reportKingCapture(int king);
};

inline constexpr std::array<Board::PieceList Board::*, 13> Board::LISTS = {
    &Board::b_pawns,  &Board::b_knights, &Board::b_bishops, &Board::b_rooks,   &Board::b_queens,
    &Board::b_king,   nullptr,           &Board::w_king,    &Board::w_queens,  &Board::w_rooks,
    &Board::w_bishops, &Board::w_knights, &Board::w_pawns};

inline void Board::PieceList::addPiece(int square) { owner->addToList(*this, square); }
inline void Board::PieceList::removePiece(int square) { owner->removeFromList(*this, square); }
inline void Board::PieceList::updateIndex(int from, int to) { owner->moveInList(*this, from, to); }

namespace board_detail {
inline constexpr int absolute(int v) { return v < 0 ? -v : v; }
inline constexpr bool onBoard(int square) { return (square & 0x88) == 0; }
// The ATTACK_ARRAY code of a piece on `attacker` against `attacked`.
inline int attackCode(int attacked, int attacker) { return Definitions::ATTACK_ARRAY[attacked - attacker + 128]; }
// Whether a queen, rook, bishop or knight (kind 2 to 5) attacks along an ATTACK_ARRAY code.
inline constexpr bool kindAttacksAlong(int kind, int code) {
    using D = Definitions;
    switch (kind) {
        case D::W_QUEEN: return code >= D::ATTACK_KQR && code <= D::ATTACK_QB;
        case D::W_ROOK: return code == D::ATTACK_KQR || code == D::ATTACK_QR;
        case D::W_BISHOP: return code >= D::ATTACK_KQB_WP && code <= D::ATTACK_QB;
        case D::W_KNIGHT: return code == D::ATTACK_N;
        default: return false;
    }
}
// The corners whose rooks carry the castling rights.
constexpr std::array<bool, 128> makeCastleCorners() {
    std::array<bool, 128> corners{};
    corners[0] = corners[7] = corners[112] = corners[119] = true;
    return corners;
}
inline constexpr std::array<bool, 128> CASTLE_CORNER = makeCastleCorners();
// The piece keys of a code's kind, indexed by code + 6: KEYS_OF[code + 6][colour][square].
using KindKeys = std::array<std::array<std::int64_t, 120>, 2>;
inline constexpr std::array<const KindKeys*, 13> KEYS_OF = {
    &Zobrist::PIECES[5], &Zobrist::PIECES[4], &Zobrist::PIECES[3], &Zobrist::PIECES[2], &Zobrist::PIECES[1],
    &Zobrist::PIECES[0], nullptr,             &Zobrist::PIECES[0], &Zobrist::PIECES[1], &Zobrist::PIECES[2],
    &Zobrist::PIECES[3], &Zobrist::PIECES[4], &Zobrist::PIECES[5]};
}  // namespace board_detail

inline bool Board::lineOpened(int king, int from, int attacker) const {
    const int code = board_detail::attackCode(from, king);
    if (code == Definitions::ATTACK_NONE || code == Definitions::ATTACK_N) return false;
    const int step = Definitions::DELTA_ARRAY[from - king + 128];
    int sq = king + step;
    for (; sq != from; sq += step)
        if (boardArray[sq] != 0) return false;
    do sq += step;
    while (board_detail::onBoard(sq) && boardArray[sq] == 0);
    if (!board_detail::onBoard(sq)) return false;
    const int p = boardArray[sq] * attacker;
    const bool straight = code == Definitions::ATTACK_KQR || code == Definitions::ATTACK_QR;
    return p == Definitions::W_QUEEN || p == (straight ? Definitions::W_ROOK : Definitions::W_BISHOP);
}

inline bool Board::isInCheckAfter(int move) const {
    using D = Definitions;
    const int type = Move::moveType(move);
    if (type == D::SHORT_CASTLE || type == D::LONG_CASTLE || type == D::EN_PASSANT_CAPTURE) return isInCheck();
    const int mover = -toMove;
    const int king = toMove == 1 ? w_king.pieces[0] : b_king.pieces[0];
    const int to = Move::toIndex(move);
    const int kind = boardArray[to] * mover;  // the moved or promoted piece, as a white code
    if (kind == D::W_PAWN) {
        const int d = (king - to) * mover;  // a pawn takes 15 and 17 squares forward
        if (d == 15 || d == 17) return true;
    } else if (kind != D::W_KING) {
        if (board_detail::kindAttacksAlong(kind, board_detail::attackCode(king, to)) &&
            (kind == D::W_KNIGHT || traverseDelta(to, king)))
            return true;
    }
    return lineOpened(king, Move::fromIndex(move), mover);
}

template <class Visit>
inline bool Board::forEachPawnAttacker(int square, int side, Visit&& visit) const {
    const int pawn = side * Definitions::W_PAWN;
    for (const int from : {square - 17 * side, square - 15 * side})
        if (board_detail::onBoard(from) && boardArray[from] == pawn && visit(from)) return true;
    return false;
}

// One kind of `side`'s queens, rooks, bishops and knights, in list order; a slider's line must be
// open as well.
template <int Kind, class Visit>
inline bool Board::forEachAttackerOfKind(int square, int side, Visit& visit) const {
    const PieceList& list = listFor(side * Kind);
    for (int j = 0; j < list.count; ++j) {
        const int from = list.pieces[j];
        if (!board_detail::kindAttacksAlong(Kind, board_detail::attackCode(square, from))) continue;
        if (Kind != Definitions::W_KNIGHT && !traverseDelta(from, square)) continue;
        if (visit(from)) return true;
    }
    return false;
}

template <bool WithKing, class Visit>
inline bool Board::forEachPieceAttacker(int square, int side, Visit&& visit) const {
    using D = Definitions;
    if (forEachAttackerOfKind<D::W_KNIGHT>(square, side, visit) || forEachAttackerOfKind<D::W_BISHOP>(square, side, visit) ||
        forEachAttackerOfKind<D::W_ROOK>(square, side, visit) || forEachAttackerOfKind<D::W_QUEEN>(square, side, visit))
        return true;
    if constexpr (WithKing) {
        const PieceList& king = listFor(side * Definitions::W_KING);
        if (king.count > 0) {
            const int code = board_detail::attackCode(square, king.pieces[0]);
            if ((code == Definitions::ATTACK_KQR || code == Definitions::ATTACK_KQB_WP ||
                 code == Definitions::ATTACK_KQB_BP) &&
                visit(king.pieces[0]))
                return true;
        }
    }
    return false;
}

inline Board::PriorState Board::saveHistory(int captured) {
    const int i = historyIndex;
    PriorState s{enPassant, white_castle, black_castle, movesFifty, toMove, zobristKey, pawnZobristKey};
    // 0 stands for "no en-passant square": a1 can never be one.
    history[i] = (s.enPassant != -1 ? s.enPassant : 0) | s.whiteCastle << 7 | s.blackCastle << 9 | s.movesFifty << 16;
    captureHistory[i] = captured;
    zobristHistory[i] = s.key;
    pawnZobristHistory[i] = s.pawnKey;
    historyIndex = i + 1;
    toMove = -s.mover;
    return s;
}

inline bool Board::touchesCastleRights(int piece, int from, int to) const {
    return piece == Definitions::W_KING || piece == Definitions::B_KING || castleRightSquare[from] ||
           castleRightSquare[to];
}

inline void Board::updateCastleRights(int piece, int from, int to, int& wc, int& bc) {
    if (wc != 0) {
        if (piece == Definitions::W_KING) wc = 0;
        else if (to == 0 || from == 0) wc = (wc == 1 || wc == 3) ? 1 : 0;
        else if (to == 7 || from == 7) wc = (wc == 2 || wc == 3) ? 2 : 0;
    }
    if (bc != 0) {
        if (piece == Definitions::B_KING) bc = 0;
        else if (to == 112 || from == 112) bc = (bc == 1 || bc == 3) ? 1 : 0;
        else if (to == 119 || from == 119) bc = (bc == 2 || bc == 3) ? 2 : 0;
    }
}

// Making and unmaking moves: the ordinary move, the common case, is defined here so that perft and
// the search get it inlined; the other move types go out of line.
// The common case, an ordinary move or capture, without the switch over move types: fewer
// values stay live, so nothing is spilled to the stack. The same steps as makeSpecialMove.
inline void Board::makeMove(int move) {
    const int type = Move::moveType(move);
    if (type != Definitions::ORDINARY_MOVE) {
        makeSpecialMove(move);
        return;
    }
    const int from = Move::fromIndex(move);
    const int to = Move::toIndex(move);
    const int piece = Move::pieceMoving(move);
    const int captured = Move::capture(move);
    int* const b = boardArray.data();

    const PriorState prior = saveHistory(b[to]);
    const int oldWhiteCastle = prior.whiteCastle;
    const int oldBlackCastle = prior.blackCastle;
    const int mover = prior.mover;
    std::int64_t key = prior.key;
    std::int64_t pawnKey = prior.pawnKey;

    moveInList(listFor(piece), from, to);

    const bool pawnMove = piece == Definitions::W_PAWN || piece == Definitions::B_PAWN;
    // Read again rather than kept from the prior state: that would hold a register across the list update.
    movesFifty = (pawnMove || captured != 0) ? 0 : movesFifty + 1;
    movesFull += static_cast<int>(static_cast<unsigned>(piece) >> 31);  // one more after a black move

    const int c = mover == 1 ? 0 : 1;
    if (prior.enPassant != -1) key ^= Zobrist::EN_PASSANT[prior.enPassant];
    const auto& pieceKeys = (*board_detail::KEYS_OF[piece + 6])[c];
    const std::int64_t k = pieceKeys[from] ^ pieceKeys[to];
    key ^= Zobrist::SIDE ^ k;
    int newEp = -1;
    if (pawnMove && piece == mover * Definitions::W_PAWN) {
        pawnKey ^= k;
        if (to - from == 32 || to - from == -32) newEp = from + (to - from) / 2;
    }
    b[to] = b[from];
    b[from] = 0;

    if ((oldWhiteCastle | oldBlackCastle) != 0 && touchesCastleRights(piece, from, to)) {
        int wc = oldWhiteCastle;
        int bc = oldBlackCastle;
        if (chess960) updateCastleRights960(piece, from, to, wc, bc);
        else updateCastleRights(piece, from, to, wc, bc);
        if (wc != oldWhiteCastle) key ^= Zobrist::W_CASTLING_RIGHTS[oldWhiteCastle] ^ Zobrist::W_CASTLING_RIGHTS[wc];
        if (bc != oldBlackCastle) key ^= Zobrist::B_CASTLING_RIGHTS[oldBlackCastle] ^ Zobrist::B_CASTLING_RIGHTS[bc];
        white_castle = wc;
        black_castle = bc;
    }

    if (captured != 0) {
        const std::int64_t kc = (*board_detail::KEYS_OF[captured + 6])[1 - c][to];
        key ^= kc;
        if (captured == -mover * Definitions::W_PAWN) pawnKey ^= kc;
    }
    if (newEp != -1) key ^= Zobrist::EN_PASSANT[newEp];
    enPassant = newEp;
    zobristKey = key;
    pawnZobristKey = pawnKey;
}

inline void Board::unmakeMove(int move) {
    const int from = Move::fromIndex(move);
    const int to = Move::toIndex(move);
    const int piece = Move::pieceMoving(move);
    const int type = Move::moveType(move);
    const int i = historyIndex - 1;
    int* const b = boardArray.data();

    const int h = history[i];
    const int captured = captureHistory[i];
    historyIndex = i;
    enPassant = (h & 127) != 0 ? (h & 127) : -1;
    white_castle = (h >> 7) & 3;
    black_castle = (h >> 9) & 3;
    movesFifty = (h >> 16) & 127;
    zobristKey = zobristHistory[i];
    pawnZobristKey = pawnZobristHistory[i];
    toMove = -toMove;
    movesFull -= static_cast<int>(static_cast<unsigned>(piece) >> 31);

    if (type != Definitions::ORDINARY_MOVE) {
        unmakeSpecialMove(move, captured);
        return;
    }
    // The piece on `to` goes back to `from`, which is empty now.
    moveBackInList(listFor(b[to]), to, from);
    b[from] = piece;
    b[to] = captured;
    if (captured != 0 && captured != Definitions::W_KING && captured != Definitions::B_KING)
        addToList(listFor(captured), to);
}
