#include "engine/WinRateModel.h"

#include <algorithm>
#include <cmath>

#include "board/Board.h"
#include "engine/SearchTypes.h"
#include "engine/Tablebases.h"

namespace {

// Beyond this the model's shares are 1000 and 0 in permille anyway.
constexpr int SCORE_CAP = 4000;
// The turning score and the spread never go below these.
constexpr double MIN_WIN_SCORE = 1.0;
constexpr double MIN_SPREAD = 1.0;

}  // namespace

int WinRateModel::phase(const Board& board) { return board.movesFull; }

WinDrawLoss WinRateModel::wdl(int score, int phase, bool tablebaseRoot) {
    if (score >= Tablebases::WIN_THRESHOLD) return {1000, 0, 0};
    if (score <= -Tablebases::WIN_THRESHOLD) return {0, 0, 1000};
    if (tablebaseRoot && score == 0) return {0, 1000, 0};

    // The knots' segment and the way along it.
    const int x = std::clamp(phase, PHASE_KNOTS.front(), PHASE_KNOTS.back());
    std::size_t k = 0;
    while (k + 2 < PHASE_KNOTS.size() && x >= PHASE_KNOTS[k + 1]) ++k;
    const double f = static_cast<double>(x - PHASE_KNOTS[k]) / (PHASE_KNOTS[k + 1] - PHASE_KNOTS[k]);
    const double a = std::max(MIN_WIN_SCORE, WIN_SCORE[k] * (1 - f) + WIN_SCORE[k + 1] * f);
    const double b = std::max(MIN_SPREAD, SPREAD[k] * (1 - f) + SPREAD[k + 1] * f);
    const int s = std::clamp(score, -SCORE_CAP, SCORE_CAP);
    const double g = std::copysign(100.0 * std::pow(std::abs(s) / 100.0, SCORE_POWER), s);
    const double win = 1.0 / (1.0 + std::exp(-(g - a - TEMPO) / b));
    const double loss = 1.0 / (1.0 + std::exp(-(-g - a + TEMPO) / b));
    // win + loss < 1 (as a > 0), so the two rounded shares leave the draw share at 0 or more.
    WinDrawLoss shares;
    shares.win = static_cast<int>(std::lround(win * 1000.0));
    shares.loss = static_cast<int>(std::lround(loss * 1000.0));
    shares.draw = 1000 - shares.win - shares.loss;
    return shares;
}
