// Attack tests: what attacks a square, over the attacking side's piece lists (forEachAttacker).

#include "board/Board.h"

// One copy of the walk per colour, with the side a constant: the pawn squares and the lists are
// then fixed offsets.
bool Board::isAttacked(int s, int side) const {
    const auto any = [](int) { return true; };
    return side == 1 ? forEachAttacker<true>(s, 1, any) : forEachAttacker<true>(s, -1, any);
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
