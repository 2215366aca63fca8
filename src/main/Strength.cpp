#include "main/Strength.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <string>

namespace {

// The full-strength engine searches about this many nodes a move at ten seconds and a tenth
// a move, where it plays near this level.
constexpr double FULL_NODES = 300000.0;
constexpr double FULL_ELO = 1985.0;
// Elo a doubling of the nodes is worth at these depths.
constexpr double ELO_PER_DOUBLING = 120.0;
constexpr std::int64_t NODES_FLOOR = 600;

// Where each setting of the search played when measured: (setting, rating on the scale). A
// level names the rating; the setting that plays it is read off this table between its points.
struct Measured {
    double setting;
    double rating;
};
constexpr Measured MEASURED[] = {{1000, 1004}, {1200, 1064}, {1400, 1410}, {1600, 1558}, {1800, 1708}};

// The search setting that plays at the level's rating, on the lines between the measured points
// (beyond the last one, on its slope).
double settingFor(int level) {
    constexpr int n = sizeof(MEASURED) / sizeof(MEASURED[0]);
    if (level <= MEASURED[0].rating) return MEASURED[0].setting;
    for (int i = 1; i < n; ++i) {
        const Measured& a = MEASURED[i - 1];
        const Measured& b = MEASURED[i];
        if (level <= b.rating || i == n - 1)
            return a.setting + (b.setting - a.setting) * (level - a.rating) / (b.rating - a.rating);
    }
    return MEASURED[n - 1].setting;
}

std::uint64_t splitmix64(std::uint64_t& x) {
    x += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = x;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace

void Strength::setElo(int value) {
    if (value < ELO_MIN || value > ELO_MAX)
        throw std::invalid_argument("UCI_Elo must be between " + std::to_string(ELO_MIN) + " and " +
                                    std::to_string(ELO_MAX));
    elo = value;
}

void Strength::setSkill(int value) {
    if (value < SKILL_MIN || value > SKILL_MAX)
        throw std::invalid_argument("Skill Level must be between " + std::to_string(SKILL_MIN) + " and " +
                                    std::to_string(SKILL_MAX));
    skill = value;
}

int Strength::eloForSkill(int value) {
    const int steps = SKILL_MAX - 1 - SKILL_MIN;
    const int span = ELO_MAX - ELO_MIN;
    return ELO_MIN + ((value - SKILL_MIN) * span * 2 + steps) / (steps * 2);
}

void Strength::setSeed(std::uint64_t seed) {
    state = seed;
    seeded = seed != 0;
}

std::int64_t Strength::nodesFor(int level) {
    const double nodes = FULL_NODES * std::exp2((settingFor(level) - FULL_ELO) / ELO_PER_DOUBLING);
    const auto n = static_cast<std::int64_t>(nodes);
    return n < NODES_FLOOR ? NODES_FLOOR : n;
}

int Strength::marginFor(int level) {
    const double setting = std::min<double>(settingFor(level), ELO_MAX);
    return 40 + static_cast<int>((ELO_MAX - setting) * 0.3);
}

double Strength::temperatureFor(int level) {
    const double setting = std::min<double>(settingFor(level), ELO_MAX);
    return 5.0 + (ELO_MAX - setting) * 0.06;
}

double Strength::draw() {
    if (!seeded) {
        state = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        seeded = true;
    }
    return static_cast<double>(splitmix64(state) >> 11) * 0x1.0p-53;
}

int Strength::chooseLine(const LineEval* lines, int count) {
    if (count <= 1 || lines[0].eval >= Search::MATE_THRESHOLD) return 0;
    const int best = lines[0].eval;
    const int margin = marginFor(levelElo());
    const double temperature = temperatureFor(levelElo());
    double weights[Search::MULTIPV_MAX];
    double total = 0.0;
    int candidates = 0;
    for (int i = 0; i < count; ++i) {
        const int behind = best - lines[i].eval;
        if (lines[i].line[0] == 0 || behind > margin) break;
        weights[i] = std::exp(-behind / temperature);
        total += weights[i];
        ++candidates;
    }
    double r = draw() * total;
    for (int i = 0; i < candidates; ++i) {
        if (r < weights[i]) return i;
        r -= weights[i];
    }
    return 0;
}
