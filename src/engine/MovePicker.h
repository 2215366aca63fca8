#pragma once

#include "board/Move.h"
#include "engine/MoveOrder.h"

class Board;
class See;

// The staged order of an alpha-beta node, one move at a time: the hash move; the winning and
// even captures, best exchange first; the two killers; the quiet moves by history ratio; the
// losing captures. Each stage generates and sorts its moves only when the one before is used up,
// so a cutoff early on skips the later generators. Everything lives in the node's row of the move
// table: the captures from index 0 (phase 5 reads them where phase 2 sorted them), the killers
// and then the quiet moves from index `count` on. A record that repeats a move already tried is
// scored ORDER_SKIP and passed over.
//
// next() takes a `fetch(move)` callback: the moves whose child slots are worth fetching ahead of
// time, the stage's first record when a stage is sorted and each next record as its predecessor
// is handed out (the killers both at once); a losing capture rarely pays for it.
class MovePicker {
public:
    enum class Stage { HASH_MOVE, GOOD_CAPTURES_FIRST, GOOD_CAPTURES, KILLERS_FIRST, KILLERS, QUIETS_FIRST, QUIETS,
                       LOSING_CAPTURES, DONE };

    MovePicker(Board& position, Move* moveRow, int tableMove, const MoveOrder::KillerMoves& killerMoves,
               const MoveOrder::History& moveHistory, See& exchangeEvaluator, int nodePly)
        : board(position),
          row(moveRow),
          hashMove(tableMove),
          killers(killerMoves),
          history(moveHistory),
          exchange(exchangeEvaluator),
          ply(nodePly) {}

    // The next move to try, 0 when there is none left. Inlined into the node's loop: a call per
    // move costs the search about one per cent.
    template <typename Fetch>
    [[gnu::always_inline]] int next(Fetch&& fetch);
    // The move next() gave last came from the quiet stage: only those may be searched reduced.
    bool quiet() const { return stage == Stage::QUIETS; }

private:
    // Generates the captures, scores them by exchange and sorts them; sets count and firstLosing.
    void scoreCaptures();
    // Appends the killers that are possible here and not the hash move; sets appended.
    void appendKillers();
    // Generates the quiet moves after the captures, scores them by history and sorts them; sets end.
    void scoreQuiets();

    Board& board;
    Move* row;
    const int hashMove;
    const MoveOrder::KillerMoves& killers;
    const MoveOrder::History& history;
    See& exchange;
    const int ply;
    Stage stage = Stage::HASH_MOVE;
    int current = 0;
    // The captures are row[0 .. count - 1], the good ones up to goodEnd, the losing ones from
    // firstLosing (-1: none); the killers row[count .. appended - 1], the quiet moves
    // row[count .. end - 1].
    int count = 0;
    int goodEnd = 0;
    int firstLosing = -1;
    int appended = 0;
    int end = 0;
    // The killers appended, 0 for a slot left out: the quiet stage passes over them.
    int primary = 0;
    int secondary = 0;
};

template <typename Fetch>
inline int MovePicker::next(Fetch&& fetch) {
    switch (stage) {
        case Stage::HASH_MOVE:
            stage = Stage::GOOD_CAPTURES_FIRST;
            if (hashMove != 0) {
                row[0] = Move(hashMove, MoveOrder::ORDER_HASH_MOVE);
                return hashMove;
            }
            [[fallthrough]];
        case Stage::GOOD_CAPTURES_FIRST:
            scoreCaptures();
            if (goodEnd > 0 && row[0].score != MoveOrder::ORDER_SKIP) fetch(row[0].move);
            current = 0;
            stage = Stage::GOOD_CAPTURES;
            [[fallthrough]];
        case Stage::GOOD_CAPTURES:
            while (current < goodEnd) {
                const int i = current++;
                if (row[i].score == MoveOrder::ORDER_SKIP) continue;
                if (i + 1 < goodEnd) fetch(row[i + 1].move);
                return row[i].move;
            }
            [[fallthrough]];
        case Stage::KILLERS_FIRST:
            appendKillers();
            for (int i = count; i < appended; ++i) fetch(row[i].move);
            current = count;
            stage = Stage::KILLERS;
            [[fallthrough]];
        case Stage::KILLERS:
            if (current < appended) return row[current++].move;
            [[fallthrough]];
        case Stage::QUIETS_FIRST:
            scoreQuiets();
            if (end > count && row[count].score != MoveOrder::ORDER_SKIP) fetch(row[count].move);
            current = count;
            stage = Stage::QUIETS;
            [[fallthrough]];
        case Stage::QUIETS:
            while (current < end) {
                const int i = current++;
                if (row[i].score == MoveOrder::ORDER_SKIP) continue;
                if (i + 1 < end) fetch(row[i + 1].move);
                return row[i].move;
            }
            current = firstLosing < 0 ? count : firstLosing;
            stage = Stage::LOSING_CAPTURES;
            [[fallthrough]];
        case Stage::LOSING_CAPTURES:
            while (current < count) {
                const int i = current++;
                if (row[i].score == MoveOrder::ORDER_SKIP) continue;
                return row[i].move;
            }
            stage = Stage::DONE;
            [[fallthrough]];
        case Stage::DONE:
            break;
    }
    return 0;
}
