#pragma once

#include <cstdint>

#include "engine/SearchTypes.h"

// A playing strength below the engine's own, on the scale of the UCI_Elo option. A level is a
// node budget per move and a choice among the best root lines of a several-line search: the
// lower the level, the fewer the nodes, the wider the score margin a line may trail the best one
// by, and the more a trailing line is chosen. Nothing depends on the clock, so a level plays the
// same on any machine; the clock only decides how long a move seems to take.
//
// Two options ask for a level: UCI_LimitStrength with UCI_Elo, and Skill Level, whose 0 to 19 are
// levels spread evenly from ELO_MIN to ELO_MAX and whose 20 is full strength. With
// UCI_LimitStrength on, UCI_Elo decides and Skill Level is not read.
//
// The choice draws from its own generator, seeded from the clock unless a seed is fixed.
class Strength {
public:
    static constexpr int ELO_MIN = 1000;
    static constexpr int ELO_MAX = 1900;
    static constexpr int ELO_DEFAULT = 1500;
    // Root lines searched to choose from.
    static constexpr int LINES = 4;
    static constexpr int SKILL_MIN = 0;
    static constexpr int SKILL_MAX = 20;  // full strength

    bool limited = false;
    int elo = ELO_DEFAULT;
    int skill = SKILL_MAX;

    // Throws std::invalid_argument outside ELO_MIN..ELO_MAX; the old level stays.
    void setElo(int value);
    // Throws std::invalid_argument outside SKILL_MIN..SKILL_MAX; the old skill stays.
    void setSkill(int value);
    // The level a Skill Level below SKILL_MAX plays: ELO_MIN at 0, ELO_MAX at SKILL_MAX - 1, evenly
    // between, rounded to the nearest.
    static int eloForSkill(int skill);
    // Whether the options ask for a level below full strength, and which.
    bool weakened() const { return limited || skill < SKILL_MAX; }
    int levelElo() const { return limited || skill == SKILL_MAX ? elo : eloForSkill(skill); }
    // 0 seeds from the clock, as at start; any other value makes the choices repeatable.
    void setSeed(std::uint64_t seed);

    // The node budget of a move at this level.
    static std::int64_t nodesFor(int elo);
    // How many centipawns a line may trail the best one and still be chosen, and the scale of the
    // preference for the better lines (a line d centipawns behind weighs exp(-d / temperature)).
    static int marginFor(int elo);
    static double temperatureFor(int elo);

    // The index of the line to play at levelElo() among `count` lines sorted best first. A line that mates is
    // always taken, and one the margin excludes never.
    int chooseLine(const LineEval* lines, int count);
    // The next draw in [0, 1).
    double draw();

private:
    std::uint64_t state = 0;
    bool seeded = false;
};
