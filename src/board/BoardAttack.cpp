// Attack tests: what attacks a square, over the attacking side's piece lists (forEachAttacker).

#include "board/Board.h"

bool Board::isAttacked(int s, int side) const {
    return forEachAttacker<true>(s, side, [](int) { return true; });
}

int Board::getAttackers(int* attackers, int s, int side) const {
    int n = 0;
    forEachAttacker<false>(s, side, [&](int from) {
        attackers[n++] = from;
        return false;
    });
    return n;
}

bool Board::isInCheck() const {
    const int king = toMove == 1 ? w_king.pieces[0] : b_king.pieces[0];
    return isAttacked(king, -toMove);
}
