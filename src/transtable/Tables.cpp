#include "transtable/Tables.h"

void Tables::resizeTransposition(int megabytes) {
    transpositionTable = TranspositionTable(megabytes);
    ttSize = megabytes;
}

void Tables::resizeEvaluation(int megabytes) {
    evalTable = EvalTable(megabytes);
    evalSize = megabytes;
}

void Tables::resizePawn(int megabytes) {
    pawnTable = PawnTable(megabytes);
    pawnSize = megabytes;
}

void Tables::resizeRepetition(int keys) { repTable = RepTable(keys); }

void Tables::clearHash() {
    transpositionTable.clear();
    evalTable.clear();
    pawnTable.clear();
}

void Tables::clear() {
    clearHash();
    repTable.clear();
}
