#include "engine/MovePicker.h"

#include "board/Board.h"
#include "board/See.h"

void MovePicker::scoreCaptures() {
    count = board.gen_caps(row, 0);
    for (int i = 0; i < count; ++i)
        row[i].score = row[i].move == hashMove ? MoveOrder::ORDER_SKIP : exchange.see(board, row[i].move);
    MoveOrder::sortMoves(row, 0, count);
    // Even exchanges count as good.
    firstLosing = -1;
    for (int i = 0; i < count; ++i) {
        if (row[i].score < 0) {
            firstLosing = i;
            break;
        }
    }
    goodEnd = firstLosing < 0 ? count : firstLosing;
}

void MovePicker::appendKillers() {
    primary = killers.getPrimary(ply);
    secondary = killers.getSecondary(ply);
    appended = count;
    // An empty slot never passes validateKiller.
    if (primary != hashMove && board.validateKiller(primary)) row[appended++] = Move(primary, MoveOrder::ORDER_PRIMARY_KILLER);
    else primary = 0;
    if (secondary != hashMove && board.validateKiller(secondary))
        row[appended++] = Move(secondary, MoveOrder::ORDER_SECONDARY_KILLER);
    else secondary = 0;
}

void MovePicker::scoreQuiets() {
    // The generation overwrites the killers' records.
    end = count + board.gen_noncaps(row, count);
    for (int i = count; i < end; ++i) {
        const int m = row[i].move;
        if (m == 0 || m == hashMove || (primary != 0 && m == primary) || (secondary != 0 && m == secondary)) {
            row[i].score = MoveOrder::ORDER_SKIP;
            continue;
        }
        row[i].score = history.ratio(m);
    }
    MoveOrder::sortMoves(row, count, end);
}
