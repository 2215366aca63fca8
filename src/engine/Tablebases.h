#pragma once

#include <array>
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/SearchTypes.h"

class Board;

// The Syzygy endgame tables: win, draw or loss (WDL files) and the distance to the next capture
// or pawn move (DTZ files) of every position of up to seven pieces whose tables are on disk.
// The probing library keeps the loaded tables in state of its own, for the whole program, so one
// object of this class stands for it; the settings own it.
//
// Loading happens only between searches. Before the library sees a folder, every table file in
// it is checked: its name, size and magic number, and the structure the library relies on when it
// prepares the table (TableStructure); a file that fails is left out, with a line that says why.
// When a file was left out, the library reads a private folder of links to the files that passed,
// else the path itself. Every table is then probed, so that the library prepares them all while
// loading and not in a search (a DTZ table of a material that is only ever drawn is never read).
// The blocks of a table are not read at loading: damage in them, which only the checksum finds
// (verify, "tbverify"), can give wrong answers or make a probe fault. A fault inside the library
// in a probe (such damage, or a file cut short or replaced on disk after loading) makes that probe
// fail and switches the tables off for the rest of the run. After loading, WDL probes are safe
// from every thread at once; the root probe (DTZ) is made by the main thread alone.
//
// Scores: a won position scores WIN_SCORE less the plies to the win's next capture or pawn move
// at the root, less the ply of the node in the search; from WIN_THRESHOLD on, and below the mate
// scores, a score is a tablebase win. A loss is the negative. A draw, and with the fifty-move rule
// on a win or loss that the rule turns into a draw, scores 0.
class Tablebases {
public:
    static constexpr int WIN_SCORE = 30000;
    static constexpr int WIN_THRESHOLD = 29000;
    static_assert(WIN_SCORE < Search::MATE_THRESHOLD);
    static constexpr int PROBE_DEPTH_MIN = 1, PROBE_DEPTH_MAX = 100, PROBE_DEPTH_DEFAULT = 1;
    static constexpr int PROBE_LIMIT_MIN = 0, PROBE_LIMIT_MAX = 7, PROBE_LIMIT_DEFAULT = 7;

    // The results, as the tables give them for the side to move.
    static constexpr int LOSS = 0, BLESSED_LOSS = 1, DRAW = 2, CURSED_WIN = 3, WIN = 4, FAILED = -1;

    // Whether the program was built with the probing library.
    static bool builtIn();

    Tablebases() = default;
    ~Tablebases();
    Tablebases(const Tablebases&) = delete;
    Tablebases& operator=(const Tablebases&) = delete;

    // Loads the tables in `path`, folders separated by ':' (';' on Windows); empty unloads them.
    // Returns the lines to tell the user (none for an empty path): each file left out and why,
    // then the tables found and the most pieces they cover; 0 tables when none could be used.
    std::vector<std::string> load(const std::string& path);
    // The path of the last load, "" when none.
    const std::string& path() const { return loadedPath; }
    // The folders of a path, in its order.
    static std::vector<std::filesystem::path> foldersOf(const std::string& path);
    // Checks the checksum of every table file in `folders`: a line for each file, "<file> ok" or
    // "<file> damaged", a line for each folder that is not there, then the total. `failures`
    // gets the number of damaged files and missing folders. Needs no library.
    static std::vector<std::string> verify(const std::vector<std::filesystem::path>& folders, int& failures);
    // The line that says, once, that a damaged table failed while probing and that the tables
    // are off for the rest of the run; "" when that has not happened or was said already.
    std::string takeFault();
    // Tables loaded, and the most pieces of any of them; 0 when none.
    int tableCount() const { return wdlCount; }
    int largest() const { return largestPieces; }

    void setProbeDepth(int plies);   // throws std::invalid_argument outside its range
    void setProbeLimit(int pieces);  // likewise
    void setRule50(bool on) { rule50 = on; }
    int probeDepth() const { return depth; }
    bool useRule50() const { return rule50; }
    // The most pieces of a position the search probes: the limit and the tables' reach; 0 when
    // nothing is probed.
    int probePieces() const { return probeLimit < largestPieces ? probeLimit : largestPieces; }

    // Whether `board` is one the tables may cover: no castling rights and at most probePieces().
    bool covers(const Board& board) const;
    // WDL of the position for the side to move, one of LOSS..WIN, or FAILED. Thread-safe.
    int probeWdl(const Board& board) const;
    // The search's score of a WDL result at `ply`.
    int wdlScore(int wdl, int ply) const;

    // One root move with what the tables say of it, from the mover's view: its result and the
    // plies to the next capture or pawn move when the line of the tables is followed (1 when the
    // move is one itself; 0 when only WDL tables were there).
    struct RootMove {
        int move = 0;
        int wdl = FAILED;
        int plies = 0;
    };
    struct RootRanking {
        std::array<RootMove, Search::ROW_SIZE> moves{};
        int count = 0;
        bool dtz = false;   // ranked by the DTZ tables, else by WDL alone
        int best = FAILED;  // the best result, after the fifty-move rule when it is on
        // The position's own result and distance (DTZ), the fifty-move counter counted in.
        int rootWdl = FAILED;
        int rootDtz = 0;
    };
    // Ranks every legal root move of `board` by the tables; false when the position is not
    // covered or a probe failed. Main thread only.
    bool rankRoot(Board& board, RootRanking& ranking) const;
    // Narrows `limits` to the root moves that keep the best result (within the moves it already
    // names) and sets the score the lines show; false, with `limits` untouched, when the tables
    // do not rank the position.
    bool restrictRoot(Board& board, Limits& limits) const;
    // The console's report of the current position: WDL, DTZ and the best move by them, or why
    // the position is not covered; one line each.
    std::string describe(Board& board) const;

private:
    // The result of a root move after the fifty-move rule, when it is on.
    int effectiveWdl(const RootMove& move) const;
    // Unloads what was loaded.
    void unload();

    static constexpr const char* FAULT_TEXT =
        "info string Syzygy tablebases: a damaged table failed while probing; the tables are off until Varnolt "
        "restarts";
    // Set when the library faulted inside a probe; it is not called again.
    mutable std::atomic<bool> faulted{false};
    std::atomic<bool> faultTold{false};
    int wdlCount = 0;
    int dtzCount = 0;
    int largestPieces = 0;
    int depth = PROBE_DEPTH_DEFAULT;
    int probeLimit = PROBE_LIMIT_DEFAULT;
    bool rule50 = true;
    // The private folder of links the library reads, if any; removed with the next load.
    std::string linkFolder;
    std::string loadedPath;
};
