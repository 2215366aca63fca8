#pragma once

#include <array>
#include <optional>
#include <string>

class Board;

// The built-in checks: the evaluation mirror test and the two speed-test suites.
class Tests {
public:
    static std::optional<std::string> mirror(const std::string& fen);
    static std::optional<std::string> reflect(const std::string& fen);
    static std::string removeCastling(const std::string& fen);
    static void evalMirror(Board& board);
    static void evalMirror(const std::string& path);

    static void speedTest(int depth);
    static void speedTestEnding(int depth);

    static const std::array<const char*, 50> positions;
    static constexpr int positionsCount = 50;
    static const std::array<const char*, 46> endingPos;
    static constexpr int endingPosCount = 46;
};
