#pragma once

#include "engine/Tablebases.h"
#include "transtable/Tables.h"

class Book;

// The program-wide owner of the four hash tables (one Tables, handed to the search by reference),
// the endgame tables, the opening book and the Ponder and OwnBook switches. Tables are replaced in place by their
// size setters, so references handed out stay valid.
class Settings {
public:
    // Up to 64 GB of search table, for analysis machines; a size the machine cannot give is
    // refused and the old table stays. A 32-bit program addresses 4 GB in all: there the largest
    // table is 2 GB. The WebAssembly build, 32-bit too, announces the 64-bit range as its page
    // shows it, and refuses what its memory cannot hold when the table is made.
#ifdef __EMSCRIPTEN__
    static constexpr int TT_MAX_32BIT = 65536;
#else
    static constexpr int TT_MAX_32BIT = 2048;
#endif
    static constexpr int TT_MIN = 1, TT_MAX = sizeof(void*) >= 8 ? 65536 : TT_MAX_32BIT;
    static constexpr int EVAL_MIN = 1, EVAL_MAX = 32;
    static constexpr int PAWN_MIN = 1, PAWN_MAX = 32;
    static constexpr int TT_DEFAULT = 16, EVAL_DEFAULT = 8, PAWN_DEFAULT = 8;
    // Milliseconds of every move that the host, the pipe and the scheduler take: kept back from
    // the clock before the budget is cut to fit it.
    static constexpr int OVERHEAD_MIN = 0, OVERHEAD_MAX = 5000, OVERHEAD_DEFAULT = 30;

    // Defined here so that the search and the evaluation, which ask for a table at every node,
    // get it without a call.
    static Settings& getInstance() {
        static Settings instance;
        return instance;
    }
    static int getREP_SIZE() { return Tables::REP_SIZE; }

    Tables& getTables() { return tables; }
    // The Syzygy endgame tables, none until a path is loaded.
    Tablebases& getTablebases() { return tablebases; }
    TranspositionTable& getTranspositionTable() { return tables.transposition(); }
    EvalTable& getEvalHash() { return tables.evaluation(); }
    PawnTable& getPawnHash() { return tables.pawn(); }
    RepTable& getRepTable() { return tables.repetition(); }
    Book* getBook() const { return book; }
    bool getPonder() const { return ponder; }
    bool isUseOwnBook() const { return useOwnBook; }
    int getTt_size() const { return tables.transpositionMegabytes(); }
    int getEval_size() const { return tables.evaluationMegabytes(); }
    int getPawn_size() const { return tables.pawnMegabytes(); }
    int getMoveOverhead() const { return moveOverhead; }

    // Each setter builds a new, empty table, even for an unchanged size. A size outside the
    // supported range, or one the system cannot give, throws std::invalid_argument with a message
    // that says so; the old table stays.
    void setTranspositionTableSize(int megabytes);
    void setEvalTableSize(int megabytes);
    void setPawnTableSize(int megabytes);
    void setPonder(bool b) { ponder = b; }
    void setUseOwnBook(bool b);
    // Empties the transposition, evaluation and pawn tables; the repetition table keeps the game.
    void clearHash() { tables.clearHash(); }
    // Every table empty at its default size, as the program starts.
    void useDefaultTables();
    // Throws std::invalid_argument outside OVERHEAD_MIN..OVERHEAD_MAX; the old value stays.
    void setMoveOverhead(int milliseconds);

    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

private:
    Settings();

    Tables tables;
    Tablebases tablebases;
    Book* book = nullptr;
    bool ponder = false;
    bool useOwnBook = false;
    int moveOverhead = OVERHEAD_DEFAULT;
};
