#pragma once

#include <array>
#include <optional>
#include <string>

class Board;
class Tables;
class Engine;

// The built-in checks: the evaluation mirror test, the two speed-test suites and the bench.
class Tests {
public:
    static std::optional<std::string> mirror(const std::string& fen);
    static std::optional<std::string> reflect(const std::string& fen);
    static std::string removeCastling(const std::string& fen);
    // Both evaluate with the caches of `tables`, which change no score.
    static void evalMirror(Board& board, Tables& tables);
    static void evalMirror(const std::string& path, Tables& tables);

    static void speedTest(Engine& engine, int depth);
    static void speedTestEnding(Engine& engine, int depth);
    // The speed test over the middle-game suite, closed by one line "N nodes M nps": N is the
    // same on every run and machine for a depth, so it serves as the search's signature.
    static void bench(Engine& engine, int depth);

    static const std::array<const char*, 50> positions;
    static constexpr int positionsCount = 50;
    static const std::array<const char*, 46> endingPos;
    static constexpr int endingPosCount = 46;
};
