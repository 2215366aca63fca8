#pragma once

#include <array>

class Board;

// The chances of the side to move, in permille, that go beside a score when UCI_ShowWDL is on.
struct WinDrawLoss {
    int win = 0;
    int draw = 0;
    int loss = 0;
};

// Varnolt's own win-draw-loss model. For a score s in centipawns, read as
// g = 100 sign(s) (|s| / 100)^SCORE_POWER, the win rate is 1 / (1 + exp(-(g - a - TEMPO) / b))
// and the loss rate 1 / (1 + exp(-(-g - a + TEMPO) / b)); the draw rate is the rest, which a > 0
// keeps positive. TEMPO is the few centipawns by which a score overstates the side to move's
// chances: its win and loss rates are not quite mirror images. a (where the win rate reaches one
// half, give or take the tempo) and b (how slowly it gets there) depend on the phase, here
// the move number: they are given at the knots below and run linearly between them, and outside
// the first and last knot the knot's values hold. They were fitted by maximum likelihood to 4000
// of 8000 self-play games at 20000 nodes a move, with the 5-piece Syzygy tables, and checked on
// the other 4000:
//
//     python3 bench/wdl_fit.py play --games 8000 --nodes 20000 --concurrency 6 --syzygy ../shared/data/syzygy
//
// which prints these tables and the calibration table ("wdl_fit.py fit" fits the positions a run
// wrote again). The material left, tried as the phase the same way, predicted the held-out games
// less well.
//
// Mate scores and the endgame tables' results are certain, whatever the model says: a mate or a
// tablebase win for the side to move is 1000 0 0, a mate or a tablebase loss against it 0 0 1000,
// and a root the tables call drawn 0 1000 0. A pure function: nothing is allocated or kept.
class WinRateModel {
public:
    static constexpr std::array<int, 13> PHASE_KNOTS{8, 14, 20, 26, 32, 40, 50, 60, 72, 86, 100, 120, 150};
    static constexpr std::array<double, 13> WIN_SCORE{73.9, 73.2, 71.7, 78.8, 88.2, 103.2, 129.0, 166.2, 216.2, 247.6, 306.4, 372.5, 308.3};
    static constexpr std::array<double, 13> SPREAD{171.8, 159.6, 136.9, 132.8, 127.0, 119.0, 105.7, 98.7, 109.1, 103.3, 110.9, 97.2, 86.6};
    static constexpr double SCORE_POWER = 0.9439;
    static constexpr double TEMPO = 3.13;

    // The phase the model reads: the full-move number of the position.
    static int phase(const Board& board);
    // The chances at `score` (the search's score for the side to move, mate and tablebase scores
    // included) in `phase`; `tablebaseRoot` when the score is the tables' verdict on the root,
    // where 0 is a draw. win + draw + loss is always 1000; the win share never falls and the loss
    // share never rises as the score rises.
    static WinDrawLoss wdl(int score, int phase, bool tablebaseRoot = false);
};
