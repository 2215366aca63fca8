#pragma once

// The answer to every "uci": the id lines, every option the engine announces and "uciok". The
// start-up greeting is an empty line and then this.

#include <string>
#include <vector>

inline const std::vector<std::string> UCI_ANSWER = {
    "id name Varnolt v1.0 JA",
    "id author the Varnolt developers",
    "option name Hash type spin default 16 min 1 max 65536",
    "option name EvalHash type spin default 8 min 1 max 32",
    "option name PawnHash type spin default 8 min 1 max 32",
    "option name Ponder type check default false",
    "option name OwnBook type check default true",
    "option name Move Overhead type spin default 30 min 0 max 5000",
    "option name MultiPV type spin default 1 min 1 max 256",
    "option name Clear Hash type button",
    "option name UCI_LimitStrength type check default false",
    "option name UCI_Elo type spin default 1500 min 1000 max 1900",
    "option name UCI_Chess960 type check default false",
    "option name Threads type spin default 1 min 1 max 64",
    "option name Book File type string default performance.bin",
    "option name SyzygyPath type string default <empty>",
    "option name SyzygyProbeDepth type spin default 1 min 1 max 100",
    "option name Syzygy50MoveRule type check default true",
    "option name SyzygyProbeLimit type spin default 7 min 0 max 7",
    "option name UCI_AnalyseMode type check default false",
    "option name Skill Level type spin default 20 min 0 max 20",
    "option name Debug Log File type string default <empty>",
    "option name UCI_ShowWDL type check default false",
    "uciok",
};
