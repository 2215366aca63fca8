#pragma once

#include <cstdint>

#include "engine/SearchTypes.h"

// What the host said when the search asked.
enum class HostSignal { NONE, STOP, PONDERHIT, QUIT };

// A completed iteration's line; multipv is 0 for a one-line search, else the line's place 1..n.
struct LineReport {
    const LineEval& line;
    int depth;
    int multipv;
    std::int64_t nodes;    // every thread's so far
    std::int64_t elapsed;  // milliseconds since the search started
    // The score is the endgame tables' verdict on the root (a draw scores 0), not the search's.
    bool tablebaseRoot = false;
};

// What hosts show beside the lines, just before them.
// tbHits counts the endgame-table probes so far; -1 when no tables are loaded.
struct ExtrasReport {
    int depth;
    int selDepth;
    int hashfull;
    std::int64_t tbHits = -1;
};

// The root move being searched, numbered from 1; depth 0 for the progress line of a long search,
// the iteration's depth for the periodic line of a host that asked for the extras.
struct CurrmoveReport {
    int move;
    int number;
    int depth;
};

// What a front end gives the search: the answer to a poll and the place its reports go. The
// search never reads the input, prints or ends the program; a host does what it likes with the
// reports and answers the lines it reads itself ("isready", say). Only the main thread calls it,
// and the poll at most once a millisecond, so a virtual call costs the search nothing.
class SearchHost {
public:
    virtual ~SearchHost() = default;
    virtual HostSignal poll() = 0;
    virtual void reportLine(const LineReport& report) = 0;
    virtual void reportExtras(const ExtrasReport& report) = 0;
    virtual void reportCurrmove(const CurrmoveReport& report) = 0;
};
