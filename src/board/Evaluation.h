#pragma once

#include <array>

class Board;

// The static evaluation. Every term is computed from White's view; evaluate() returns the side to
// move's view. The working state (attack maps, pawn file summaries, passers, promotion distances,
// game phase) is one static set, overwritten by every evaluate() or printEval() call, so
// evaluations never overlap.
class Evaluation {
public:
    // Index: piece code + 7.
    static constexpr std::array<int, 14> PIECE_VALUE_ARRAY_ABS = {0,     100, 325, 325, 500, 975, 32000,
                                                                  0,     32000, 975, 500, 325, 325, 100};

    // Bit set of files holding a passed pawn: bit f white, bit 16 + f black.
    static int passers;

    static int evaluate(const Board& board);
    static int printEval(const Board& board);
    static int getGamePhase(const Board& board);
    static bool drawByMaterial(const Board& board, int side);
    static int drawProbability(const Board& board, int eval);
};
