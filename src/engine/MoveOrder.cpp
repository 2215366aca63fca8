#include "engine/MoveOrder.h"

void MoveOrder::KillerMoves::clear() {
    primaryKillerss.fill(0);
    secondaryKillerss.fill(0);
}

void MoveOrder::KillerMoves::addKiller(int ply, int move) {
    if (move == primaryKillerss[ply]) return;
    secondaryKillerss[ply] = primaryKillerss[ply];
    primaryKillerss[ply] = move;
}

void MoveOrder::sortMoves(Move* moves, int start, int end) {
    for (int i = start + 1; i < end; ++i) {
        const Move m = moves[i];
        int j = i - 1;
        while (j >= start && moves[j].score < m.score) {
            moves[j + 1] = moves[j];
            --j;
        }
        moves[j + 1] = m;
    }
}
