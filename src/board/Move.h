#pragma once

#include <string>

// A move is one int: from square in bits 0-6, to square in bits 7-13, moving piece + 7 in bits
// 14-17, captured piece + 7 in bits 18-21 (7 means no capture), move type in bits 22-24 and an
// ordering value in bits 25-31 (always 0 for generated moves). 0 is "no move": a real move has at
// least 1 in bits 14-17. A Move object is also the reusable slot of every move list, with the
// search's ordering score beside the move.
class Move {
public:
    int move = 0;
    int score = 0;

    Move() = default;
    Move(int m, int s) : move(m), score(s) {}

    // The arguments are not masked: each must lie in its range.
    static constexpr int createMove(int pieceMoving, int fromIndex, int toIndex, int capture, int moveType,
                                    int orderingValue) {
        return fromIndex | toIndex << 7 | (pieceMoving + 7) << 14 | (capture + 7) << 18 | moveType << 22 |
               orderingValue << 25;
    }
    static constexpr int fromIndex(int move) { return move & 127; }
    static constexpr int toIndex(int move) { return (move >> 7) & 127; }
    static constexpr int pieceMoving(int move) { return ((move >> 14) & 15) - 7; }
    static constexpr int capture(int move) { return ((move >> 18) & 15) - 7; }
    static constexpr int moveType(int move) { return (move >> 22) & 7; }

    // "e4" for square 52. Text is built only per command, never inside the search.
    static std::string positionToString(int square);
    // Coordinate notation: e2e4, e1g1, a7a8q.
    static std::string inputNotation(int move);
};

static_assert(Move::createMove(6, 20, 52, 0, 0, 0) == 2054676);
