/*
 * Sets up the engine's shared tables and options and applies changes to them. Each size setter
 * checks the range first, then replaces the table, then records the size, so a refused value
 * changes nothing. The book is only borrowed from Book::getInstance.
 */
#include "main/Settings.h"

#include <stdexcept>
#include <string>

#include "main/Book.h"

namespace {

// Sizes beyond the announced ranges are refused before anything is allocated, so the entry counts
// and storage sizes always fit and the old table stays in use.
void checkRange(const char* name, int megabytes, int low, int high) {
    // Both bounds are accepted: for Hash, 512 passes and 513 throws.
    if (megabytes < low || megabytes > high) {
        throw std::invalid_argument(std::string(name) + " must be between " + std::to_string(low) + " and " +
                                    std::to_string(high) + " megabytes");
    }
}

}  // namespace

// The member initialisers build small placeholder tables, which these calls replace.
Settings::Settings() {
    setTranspositionTableSize(16);
    setEvalTableSize(8);
    setPawnTableSize(8);
    setUseOwnBook(true);
    repTable = RepTable(getREP_SIZE());
}

void Settings::setTranspositionTableSize(int megabytes) {
    checkRange("Hash", megabytes, TT_MIN, TT_MAX);
    // The new table is built completely before the assignment, so if its constructor throws, the
    // old table and tt_size remain.
    transpositionTable = TranspositionTable(megabytes);
    tt_size = megabytes;
}

void Settings::setEvalTableSize(int megabytes) {
    checkRange("EvalHash", megabytes, EVAL_MIN, EVAL_MAX);
    evalHash = EvalTable(megabytes);
    eval_size = megabytes;
}

void Settings::setPawnTableSize(int megabytes) {
    checkRange("PawnHash", megabytes, PAWN_MIN, PAWN_MAX);
    pawnHash = PawnTable(megabytes);
    pawn_size = megabytes;
}

void Settings::clearHash() {
    transpositionTable.clear();
    evalHash.clear();
    pawnHash.clear();
}

void Settings::setMoveOverhead(int milliseconds) {
    if (milliseconds < OVERHEAD_MIN || milliseconds > OVERHEAD_MAX) {
        throw std::invalid_argument("Move Overhead must be between " + std::to_string(OVERHEAD_MIN) + " and " +
                                    std::to_string(OVERHEAD_MAX) + " milliseconds");
    }
    moveOverhead = milliseconds;
}

void Settings::setUseOwnBook(bool b) {
    if (b) {
        useOwnBook = true;
        book = Book::getInstance();
        // Without a usable book the switch falls back to off, so useOwnBook is true only while
        // book is non-null.
        if (book == nullptr) useOwnBook = false;
    } else {
        book = nullptr;
        useOwnBook = false;
    }
}
