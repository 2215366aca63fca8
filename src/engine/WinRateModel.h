#pragma once

#include <array>

class Board;

// The chances of the side to move, in permille, that go beside a score when UCI_ShowWDL is on.
struct WinDrawLoss {
    int win = 0;
    int draw = 0;
    int loss = 0;
};

// Varnolt's own win-draw-loss model: for a score s in centipawns the win rate is
// 1 / (1 + exp(-(s - a) / b)) and the loss rate that of -s; the draw rate is the rest, and a > 0
// keeps it positive. a (the score that wins half the games) and b (how slowly the rate turns)
// depend on the material left: they are given at the knots below and run linearly between them.
// They were fitted by maximum likelihood to Varnolt's self-play games, and checked on games held
// out of the fit:
//
//     python3 bench/wdl_fit.py play --games 8000 --nodes 20000 --concurrency 6
//
// which prints these tables (the move number as the phase, tried the same way, predicted the
// held-out games less well).
//
// Mate scores and the endgame tables' results are certain, whatever the model says: a mate or a
// tablebase win for the side to move is 1000 0 0, a mate or a tablebase loss against it 0 0 1000,
// and a root the tables call drawn 0 1000 0. A pure function: nothing is allocated or kept.
class WinRateModel {
public:
    // Material is counted for both sides, pawn 1, knight and bishop 3, rook 5, queen 9: 78 at
    // the start. Below the first knot and above the last, the knot's values hold.
    static constexpr std::array<int, 13> MATERIAL_KNOTS{3, 5, 7, 9, 11, 14, 18, 24, 32, 42, 54, 66, 78};
    static constexpr std::array<double, 13> WIN_SCORE{611.2, 422.3, 371.0, 594.6, 285.9, 280.7, 125.5, 146.0, 112.0, 98.6, 87.9, 83.9, 73.7};
    static constexpr std::array<double, 13> SPREAD{224.5, 196.6, 124.6, 287.3, 112.9, 133.3, 106.7, 128.0, 144.5, 129.4, 150.1, 176.3, 159.2};

    static int material(const Board& board);
    // The chances at `score` (the search's score for the side to move, mate and tablebase scores
    // included) with `material` on the board; `tablebaseRoot` when the score is the tables'
    // verdict on the root, where 0 is a draw. win + draw + loss is always 1000; the win share
    // never falls and the loss share never rises as the score rises.
    static WinDrawLoss wdl(int score, int material, bool tablebaseRoot = false);
};
