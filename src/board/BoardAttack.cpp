// Attack tests: what attacks a square, over the attacking side's piece lists.

#include "board/Board.h"

namespace {

using D = Definitions;
using board_detail::attackCode;
using board_detail::onBoard;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Attack tests

bool Board::traverseDelta(int attacker, int attacked) const {
    const int step = D::DELTA_ARRAY[attacked - attacker + 128];
    if (step == 0) return false;  // not a line: nothing to walk
    int sq = attacker;
    while (true) {
        sq += step;
        if (sq == attacked) return true;
        if (boardArray[sq] != 0) return false;
    }
}

bool Board::isAttacked(int s, int side) const {
    const int* const b = boardArray.data();
    if (side == 1) {
        if (onBoard(s - 17) && b[s - 17] == D::W_PAWN) return true;
        if (onBoard(s - 15) && b[s - 15] == D::W_PAWN) return true;
    } else {
        if (onBoard(s + 17) && b[s + 17] == D::B_PAWN) return true;
        if (onBoard(s + 15) && b[s + 15] == D::B_PAWN) return true;
    }
    const PieceList& knights = side == 1 ? w_knights : b_knights;
    for (int j = 0; j < knights.count; ++j)
        if (attackCode(s, knights.pieces[j]) == D::ATTACK_N) return true;
    const PieceList& bishops = side == 1 ? w_bishops : b_bishops;
    for (int j = 0; j < bishops.count; ++j) {
        const int from = bishops.pieces[j];
        const int code = attackCode(s, from);
        if (code >= D::ATTACK_KQB_WP && code <= D::ATTACK_QB && traverseDelta(from, s)) return true;
    }
    const PieceList& rooks = side == 1 ? w_rooks : b_rooks;
    for (int j = 0; j < rooks.count; ++j) {
        const int from = rooks.pieces[j];
        const int code = attackCode(s, from);
        if ((code == D::ATTACK_KQR || code == D::ATTACK_QR) && traverseDelta(from, s)) return true;
    }
    const PieceList& queens = side == 1 ? w_queens : b_queens;
    for (int j = 0; j < queens.count; ++j) {
        const int from = queens.pieces[j];
        const int code = attackCode(s, from);
        if (code >= D::ATTACK_KQR && code <= D::ATTACK_QB && traverseDelta(from, s)) return true;
    }
    const PieceList& king = side == 1 ? w_king : b_king;
    if (king.count > 0) {
        const int code = attackCode(s, king.pieces[0]);
        if (code == D::ATTACK_KQR || code == D::ATTACK_KQB_WP || code == D::ATTACK_KQB_BP) return true;
    }
    return false;
}

int Board::getAttackers(int* attackers, int s, int side) const {
    int n = 0;
    if (side == 1) {
        if (onBoard(s - 17) && boardArray[s - 17] == D::W_PAWN) attackers[n++] = s - 17;
        if (onBoard(s - 15) && boardArray[s - 15] == D::W_PAWN) attackers[n++] = s - 15;
    } else {
        if (onBoard(s + 17) && boardArray[s + 17] == D::B_PAWN) attackers[n++] = s + 17;
        if (onBoard(s + 15) && boardArray[s + 15] == D::B_PAWN) attackers[n++] = s + 15;
    }
    const PieceList& knights = side == 1 ? w_knights : b_knights;
    for (int j = 0; j < knights.count; ++j)
        if (attackCode(s, knights.pieces[j]) == D::ATTACK_N) attackers[n++] = knights.pieces[j];
    const PieceList& bishops = side == 1 ? w_bishops : b_bishops;
    for (int j = 0; j < bishops.count; ++j) {
        const int from = bishops.pieces[j];
        const int code = attackCode(s, from);
        if (code >= D::ATTACK_KQB_WP && code <= D::ATTACK_QB && traverseDelta(from, s)) attackers[n++] = from;
    }
    const PieceList& rooks = side == 1 ? w_rooks : b_rooks;
    for (int j = 0; j < rooks.count; ++j) {
        const int from = rooks.pieces[j];
        const int code = attackCode(s, from);
        if ((code == D::ATTACK_KQR || code == D::ATTACK_QR) && traverseDelta(from, s)) attackers[n++] = from;
    }
    const PieceList& queens = side == 1 ? w_queens : b_queens;
    for (int j = 0; j < queens.count; ++j) {
        const int from = queens.pieces[j];
        const int code = attackCode(s, from);
        if (code >= D::ATTACK_KQR && code <= D::ATTACK_QB && traverseDelta(from, s)) attackers[n++] = from;
    }
    return n;
}

bool Board::isInCheck() const {
    const int king = toMove == 1 ? w_king.pieces[0] : b_king.pieces[0];
    return isAttacked(king, -toMove);
}
