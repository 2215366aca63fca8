#include "main/Settings.h"

#include <new>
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

// Builds a table with `resize`; the memory refused leaves the old table in use.
template <class Resize>
void allocateTable(const char* name, int megabytes, int oldMegabytes, Resize resize) {
    try {
        resize();
    } catch (const std::bad_alloc&) {
        throw std::invalid_argument(std::string(name) + " of " + std::to_string(megabytes) +
                                    " megabytes cannot be allocated on this machine; the table of " +
                                    std::to_string(oldMegabytes) + " megabytes stays");
    }
}

}  // namespace

Settings::Settings() {
    setTranspositionTableSize(TT_DEFAULT);
    setEvalTableSize(EVAL_DEFAULT);
    setPawnTableSize(PAWN_DEFAULT);
    setUseOwnBook(true);
    tables.resizeRepetition(getREP_SIZE());
}

void Settings::useDefaultTables() {
    // A table already at its size is emptied in place rather than made anew.
    if (getTt_size() != TT_DEFAULT) setTranspositionTableSize(TT_DEFAULT);
    if (getEval_size() != EVAL_DEFAULT) setEvalTableSize(EVAL_DEFAULT);
    if (getPawn_size() != PAWN_DEFAULT) setPawnTableSize(PAWN_DEFAULT);
    tables.clear();
}

void Settings::setTranspositionTableSize(int megabytes) {
    checkRange("Hash", megabytes, TT_MIN, TT_MAX);
    allocateTable("Hash", megabytes, getTt_size(), [&] { tables.resizeTransposition(megabytes); });
}

void Settings::setEvalTableSize(int megabytes) {
    checkRange("EvalHash", megabytes, EVAL_MIN, EVAL_MAX);
    allocateTable("EvalHash", megabytes, getEval_size(), [&] { tables.resizeEvaluation(megabytes); });
}

void Settings::setPawnTableSize(int megabytes) {
    checkRange("PawnHash", megabytes, PAWN_MIN, PAWN_MAX);
    allocateTable("PawnHash", megabytes, getPawn_size(), [&] { tables.resizePawn(megabytes); });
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
