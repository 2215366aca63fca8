// Making and unmaking moves, and Chess960 castling: the innermost operations of search and
// perft. Nothing here allocates.

#include <algorithm>

#include "board/Board.h"
#include "transtable/Zobrist.h"

namespace {

using D = Definitions;
using board_detail::absolute;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Making and unmaking moves

void Board::makeSpecialMove(int move) {
    const int type = Move::moveType(move);
    if (chess960 && (type == D::SHORT_CASTLE || type == D::LONG_CASTLE)) {
        makeCastle960(move);
        return;
    }
    const int from = Move::fromIndex(move);
    const int to = Move::toIndex(move);
    const int piece = Move::pieceMoving(move);
    const int captured = Move::capture(move);
    const auto& K = Zobrist::PIECES;
    int* const b = boardArray.data();

    // Save what the move int cannot give back; the castling terms of the key change only when the
    // rights do, which is settled at the end.
    const PriorState prior = saveHistory(b[to]);
    std::int64_t key = prior.key ^ Zobrist::SIDE;
    std::int64_t pawnKey = prior.pawnKey;
    const int mover = prior.mover;
    if (prior.enPassant != -1) key ^= Zobrist::EN_PASSANT[prior.enPassant];
    int newEp = -1;
    int wc = prior.whiteCastle;
    int bc = prior.blackCastle;
    const int c = mover == 1 ? 0 : 1;  // the mover's colour index
    const int moverPawn = c == 0 ? D::W_PAWN : D::B_PAWN;

    // The piece moves in its list; a non-king piece on the target leaves its own.
    moveInList(listFor(piece), from, to);

    movesFifty = (piece == D::W_PAWN || piece == D::B_PAWN || captured != 0) ? 0 : prior.movesFifty + 1;
    if (piece < 0) ++movesFull;

    switch (type) {
        case D::SHORT_CASTLE:
        case D::LONG_CASTLE: {
            const CastleSquares& cs = CASTLE_SQUARES[c][type - D::SHORT_CASTLE];
            key ^= K[0][c][from] ^ K[0][c][to] ^ K[2][c][cs.rookFrom] ^ K[2][c][cs.rookTo];
            moveInList(c == 0 ? w_rooks : b_rooks, cs.rookFrom, cs.rookTo);
            b[to] = b[from];
            b[cs.rookTo] = b[cs.rookFrom];
            b[cs.rookFrom] = 0;
            b[from] = 0;
            (c == 0 ? wc : bc) = 0;
            break;
        }
        case D::EN_PASSANT_CAPTURE: {
            const std::int64_t k = K[5][c][from] ^ K[5][c][to];
            key ^= k;
            pawnKey ^= k;
            const int v = c == 0 ? to - 16 : to + 16;
            removeFromList(c == 0 ? b_pawns : w_pawns, v);
            captureHistory[historyIndex - 1] = b[v];
            b[v] = 0;
            key ^= K[5][1 - c][v];
            pawnKey ^= K[5][1 - c][v];
            b[to] = b[from];
            b[from] = 0;
            break;
        }
        default: {  // promotions: the pawn, already moved in its list, becomes the new piece
            const int newPiece = mover * (type - 2);
            b[to] = newPiece;
            key ^= K[type - 3][c][to] ^ K[5][c][from];
            pawnKey ^= K[5][c][from];
            removeFromList(listFor(moverPawn), to);
            addToList(listFor(newPiece), to);
            b[from] = 0;
            break;
        }
    }

    // Castling rights: a king move clears its side's; a move from or onto a corner clears that
    // corner's right (a1 is tested before h1). Nothing else can change them.
    if ((wc | bc) != 0 && touchesCastleRights(piece, from, to)) {
        if (chess960) updateCastleRights960(piece, from, to, wc, bc);
        else updateCastleRights(piece, from, to, wc, bc);
    }

    if (captured != 0 && type != D::EN_PASSANT_CAPTURE) {
        const std::int64_t k = K[absolute(captured) - 1][1 - c][to];
        key ^= k;
        if (captured == -moverPawn) pawnKey ^= k;
    }

    if (wc != prior.whiteCastle) key ^= Zobrist::W_CASTLING_RIGHTS[prior.whiteCastle] ^ Zobrist::W_CASTLING_RIGHTS[wc];
    if (bc != prior.blackCastle) key ^= Zobrist::B_CASTLING_RIGHTS[prior.blackCastle] ^ Zobrist::B_CASTLING_RIGHTS[bc];
    if (newEp != -1) key ^= Zobrist::EN_PASSANT[newEp];
    white_castle = wc;
    black_castle = bc;
    enPassant = newEp;
    zobristKey = key;
    pawnZobristKey = pawnKey;
}

void Board::unmakeSpecialMove(int move, int captured) {
    const int from = Move::fromIndex(move);
    const int to = Move::toIndex(move);
    const int piece = Move::pieceMoving(move);
    const int type = Move::moveType(move);
    const int mover = toMove;
    int* const b = boardArray.data();

    if (chess960 && (type == D::SHORT_CASTLE || type == D::LONG_CASTLE)) {
        unmakeCastle960(move);
        return;
    }
    // The piece on `to` (the moved or the promoted one) goes back to `from`, which is empty now.
    moveBackInList(listFor(b[to]), to, from);

    switch (type) {
        case D::SHORT_CASTLE:
        case D::LONG_CASTLE: {
            // The king is back on `from` already; the rook returns to its corner.
            const int c = piece > 0 ? 0 : 1;
            const CastleSquares& cs = CASTLE_SQUARES[c][type - D::SHORT_CASTLE];
            moveBackInList(c == 0 ? w_rooks : b_rooks, cs.rookTo, cs.rookFrom);
            b[from] = b[to];
            b[cs.rookFrom] = b[cs.rookTo];
            b[cs.rookTo] = 0;
            b[to] = 0;
            break;
        }
        case D::EN_PASSANT_CAPTURE:
            if (piece > 0) {
                b[to - 16] = D::B_PAWN;
                addToList(b_pawns, to - 16);
            } else {
                b[to + 16] = D::W_PAWN;
                addToList(w_pawns, to + 16);
            }
            b[from] = b[to];
            b[to] = 0;
            break;
        default: {
            b[from] = piece;
            b[to] = captured;
            if (captured != 0 && captured != D::W_KING && captured != D::B_KING) addToList(listFor(captured), to);
            if (type >= D::PROMOTION_QUEEN) {
                removeFromList(listFor(mover * (type - 2)), from);  // the promoted piece
                addToList(listFor(piece), from);
            }
            break;
        }
    }
}

// Chess960 castling: the move runs from the king's square to its rook's; the king lands on the
// g- or c-file, the rook on the f- or d-file of their first rank. Nothing is captured, so the
// history keeps 0 as the captured piece, and both pieces keep their places in their lists.
Board::Castle960Squares Board::castle960Squares(int move) {
    Castle960Squares q;
    q.kingFrom = Move::fromIndex(move);
    q.rookFrom = Move::toIndex(move);
    q.c = Move::pieceMoving(move) > 0 ? 0 : 1;
    const int base = q.c == 0 ? 0 : 112;
    const bool shortSide = Move::moveType(move) == D::SHORT_CASTLE;
    q.kingTo = base + (shortSide ? 6 : 2);
    q.rookTo = base + (shortSide ? 5 : 3);
    return q;
}

void Board::makeCastle960(int move) {
    const auto [kingFrom, rookFrom, kingTo, rookTo, c] = castle960Squares(move);
    const auto& K = Zobrist::PIECES;

    // The move's target is its own rook: it takes nothing.
    const PriorState prior = saveHistory(0);
    const int oldRights = c == 0 ? prior.whiteCastle : prior.blackCastle;
    std::int64_t key = prior.key ^ Zobrist::SIDE;
    if (prior.enPassant != -1) key ^= Zobrist::EN_PASSANT[prior.enPassant];
    key ^= K[0][c][kingFrom] ^ K[0][c][kingTo] ^ K[2][c][rookFrom] ^ K[2][c][rookTo];
    if (c == 0) {
        key ^= Zobrist::W_CASTLING_RIGHTS[oldRights] ^ Zobrist::W_CASTLING_RIGHTS[0];
        white_castle = 0;
    } else {
        key ^= Zobrist::B_CASTLING_RIGHTS[oldRights] ^ Zobrist::B_CASTLING_RIGHTS[0];
        black_castle = 0;
        ++movesFull;
    }
    zobristKey = key;
    enPassant = -1;
    movesFifty = prior.movesFifty + 1;

    moveCastlePieces(c, kingFrom, rookFrom, kingTo, rookTo);
}

// King and rook of a Chess960 castle from their squares to the others: both are lifted before
// either is placed, since a square may be left by one and taken by the other.
void Board::moveCastlePieces(int c, int kingFrom, int rookFrom, int kingTo, int rookTo) {
    PieceList& kings = c == 0 ? w_king : b_king;
    PieceList& rooks = c == 0 ? w_rooks : b_rooks;
    const int kingIndex = boardArrayUnique[kingFrom];
    const int rookIndex = boardArrayUnique[rookFrom];
    boardArrayUnique[kingFrom] = -1;
    boardArrayUnique[rookFrom] = -1;
    boardArray[kingFrom] = 0;
    boardArray[rookFrom] = 0;
    boardArrayUnique[kingTo] = kingIndex;
    boardArrayUnique[rookTo] = rookIndex;
    kings.pieces[kingIndex] = kingTo;
    rooks.pieces[rookIndex] = rookTo;
    boardArray[kingTo] = c == 0 ? D::W_KING : D::B_KING;
    boardArray[rookTo] = c == 0 ? D::W_ROOK : D::B_ROOK;
}

// After unmakeMove has restored the state and the keys.
void Board::unmakeCastle960(int move) {
    const Castle960Squares q = castle960Squares(move);
    moveCastlePieces(q.c, q.kingTo, q.rookTo, q.kingFrom, q.rookFrom);
}

// Written out per colour: as a loop over both, it cost the inlined make code of perft about 5%
// more instructions.
void Board::updateCastleRights960(int piece, int from, int to, int& wc, int& bc) const {
    if (wc != 0) {
        if (piece == D::W_KING) {
            wc = 0;
        } else {
            if (from == castleRookSquare[0][0] || to == castleRookSquare[0][0]) wc &= ~D::CASTLE_SHORT;
            if (from == castleRookSquare[0][1] || to == castleRookSquare[0][1]) wc &= ~D::CASTLE_LONG;
        }
    }
    if (bc != 0) {
        if (piece == D::B_KING) {
            bc = 0;
        } else {
            if (from == castleRookSquare[1][0] || to == castleRookSquare[1][0]) bc &= ~D::CASTLE_SHORT;
            if (from == castleRookSquare[1][1] || to == castleRookSquare[1][1]) bc &= ~D::CASTLE_LONG;
        }
    }
}

void Board::nullmoveToggle() {
    toMove = -toMove;
    zobristKey ^= Zobrist::SIDE;
}
// ---------------------------------------------------------------------------------------------
// Chess960 castling

// For each right of the side to move: its rook stands on its square, every square the king and
// the rook cross or reach is empty but for the two of them, and no square of the king's way, its
// start and end included, is attacked with both lifted off the board. Lifting the rook matters: it
// may stand between an enemy slider and the king's target square.
Move* Board::genCastling960(Move* out) {
    const int side = toMove;
    const int c = side == 1 ? 0 : 1;
    const int rights = c == 0 ? white_castle : black_castle;
    const int kingCode = side * D::W_KING;
    const int rookCode = side * D::W_ROOK;
    const int base = c == 0 ? 0 : 112;
    const int king = (c == 0 ? w_king : b_king).pieces[0];
    if (rights == 0 || king < base || king > base + 7) return out;
    for (int wing = 0; wing < 2; ++wing) {
        if ((rights & (wing == 0 ? D::CASTLE_SHORT : D::CASTLE_LONG)) == 0) continue;
        const int rook = castleRookSquare[c][wing];
        if (rook < base || rook > base + 7 || boardArray[rook] != rookCode) continue;
        const int kingTo = base + (wing == 0 ? 6 : 2);
        const int rookTo = base + (wing == 0 ? 5 : 3);
        const int low = std::min({king, kingTo, rook, rookTo});
        const int high = std::max({king, kingTo, rook, rookTo});
        // The king's and the rook's ways overlap or touch (the rook stands between the king and
        // the corner, its target beside the king's), so together they span low..high.
        bool clear = true;
        for (int sq = low; sq <= high && clear; ++sq)
            clear = sq == king || sq == rook || boardArray[sq] == 0;
        if (!clear) continue;
        boardArray[king] = 0;
        boardArray[rook] = 0;
        bool safe = true;
        for (int sq = std::min(king, kingTo); sq <= std::max(king, kingTo) && safe; ++sq)
            safe = !isAttacked(sq, -side);
        boardArray[rook] = rookCode;
        boardArray[king] = kingCode;
        const int type = wing == 0 ? D::SHORT_CASTLE : D::LONG_CASTLE;
        if (safe) (out++)->move = Move::createMove(kingCode, king, rook, 0, type, 0);
    }
    return out;
}

bool Board::castle960Legal(int move) {
    Move castles[2];
    const Move* const end = genCastling960(castles);
    for (const Move* m = castles; m != end; ++m)
        if (m->move == move) return true;
    return false;
}
