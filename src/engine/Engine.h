#pragma once

#include <array>
#include <cstdint>

class Board;

// The search: iterative deepening with aspiration windows at the root, a principal-variation
// alpha-beta below it and a quiescence search at the horizon. All state lives in class-level
// fields and is created anew by every search(), except current_depth, which carries over.
class Engine {
public:
    static constexpr int LINE_LENGTH = 128;

    class LineEval {
    public:
        std::array<int, LINE_LENGTH> line{};
        int eval = 0;
        LineEval() = default;
        LineEval(const std::array<int, LINE_LENGTH>& l, int e) : line(l), eval(e) {}
    };

    // depth 0 means no depth limit; timeLeft, increment and movetime 0 mean not given.
    static LineEval search(Board& board, int depth, int timeLeft, int increment, int movetime, bool ponder);
    static int calculateTime(int timeLeft, int increment, int movetime);

    // Set by the poll: the host sent "stop" / "ponderhit" during the last search.
    static bool stopReceived;
    static bool ponderhitReceived;
    // Best root move of the one-ply scoring of the last search (0 when there was no legal move):
    // the answer when a search is stopped before its first iteration completes.
    static int onePlyBestMove;
    // Whether the last search is still in pondering mode (no "ponderhit" arrived).
    static bool ponder;
};
