#pragma once

#include "transtable/EvalTable.h"
#include "transtable/PawnTable.h"
#include "transtable/RepTable.h"
#include "transtable/TranspositionTable.h"

// The four tables a search works with: the transposition table all threads share, the
// evaluation and pawn caches, and the repetition table that holds the game and the search path.
// Held by value and replaced in place by the resizers, so references handed out stay valid; each
// table keeps the size in megabytes it was made with (the repetition table its key count).
class Tables {
public:
    static constexpr int REP_SIZE = 131072;

    TranspositionTable& transposition() { return transpositionTable; }
    EvalTable& evaluation() { return evalTable; }
    PawnTable& pawn() { return pawnTable; }
    RepTable& repetition() { return repTable; }
    const TranspositionTable& transposition() const { return transpositionTable; }
    const EvalTable& evaluation() const { return evalTable; }
    const PawnTable& pawn() const { return pawnTable; }
    const RepTable& repetition() const { return repTable; }
    int transpositionMegabytes() const { return ttSize; }
    int evaluationMegabytes() const { return evalSize; }
    int pawnMegabytes() const { return pawnSize; }

    // Each builds a new, empty table, even for an unchanged size.
    void resizeTransposition(int megabytes);
    void resizeEvaluation(int megabytes);
    void resizePawn(int megabytes);
    void resizeRepetition(int keys);
    // Empties the transposition, evaluation and pawn tables; the repetition table keeps the game.
    void clearHash();
    // Empties all four: nothing of any search or game is left.
    void clear();

private:
    TranspositionTable transpositionTable{1};
    EvalTable evalTable{1};
    PawnTable pawnTable{1};
    RepTable repTable{1};
    int ttSize = 1;
    int evalSize = 1;
    int pawnSize = 1;
};
