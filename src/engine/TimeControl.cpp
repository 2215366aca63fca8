#include "engine/TimeControl.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

std::int64_t TimeControl::now() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int TimeControl::calculateTime(int timeLeft, int increment, int movetime) {
    if (movetime != 0) return movetime;
    int t = timeLeft / 40 + increment;
    if (t >= timeLeft) t = timeLeft - 500;
    if (t < 0) t = 100;
    return t;
}

int TimeControl::budgetFor(const Limits& limits) {
    int t;
    if (limits.movetime == 0 && limits.movesToGo > 0 && limits.movesToGo < 40) {
        // A repeating control: the moves left share the clock, and the last one keeps half of it.
        t = limits.timeLeft / (limits.movesToGo + 1) + limits.increment;
        if (t >= limits.timeLeft) t = limits.timeLeft - 500;
        if (t < 0) t = 100;
    } else {
        t = calculateTime(limits.timeLeft, limits.increment, limits.movetime);
    }
    if (!limits.safeClock) return t;
    // The answer must be out before the clock or the movetime runs out: keep back what the host
    // and the pipe take.
    const std::int64_t reserve = limits.moveOverhead;
    std::int64_t cap = INT32_MAX;
    if (limits.clockGiven) cap = static_cast<std::int64_t>(limits.timeLeft) - reserve;
    if (limits.movetime != 0) cap = std::min(cap, static_cast<std::int64_t>(limits.movetime) - reserve);
    if (t > cap) t = static_cast<int>(cap);
    return t < 0 ? 0 : t;
}

bool TimeControl::usesClock(const Limits& limits) {
    return limits.clockGiven || limits.movetime != 0 || (limits.depth == 0 && limits.nodes <= 0 && limits.mate <= 0);
}

void TimeControl::start(const Limits& limits, std::int64_t startTime) {
    start_ = startTime;
    ponder = limits.ponder;
    const int depth = limits.depth;
    const bool limitedOtherwise = depth != 0 || limits.nodes > 0 || limits.mate > 0;
    timeForThisMove = budgetFor(limits);
    // A safe budget is the time by which the answer is out: the search ends a little before it.
    hardLimit = limits.safeClock ? timeForThisMove - ANSWER_RESERVE : timeForThisMove;
    moveTime = limits.movetime;
    fixedDepth = depth != 0;
    depthLimit = depth;
    timed = usesClock(limits);
    nodeLimit = limits.nodes > 0 ? limits.nodes : 0;
    mateLimit = limits.mate > 0 ? limits.mate : 0;
    // A pondering search polls at any depth limit, since only "stop" or "ponderhit" can end it.
    // Input is read where the host asks for it, and in the timed searches that always read it.
    readInput = limits.pollInput || ponder || !limitedOtherwise;
    polling = !fixedDepth || readInput || nodeLimit > 0;
}

void TimeControl::startHelper(const Limits& limits, std::int64_t startTime) {
    *this = TimeControl();
    start_ = startTime;
    depthLimit = limits.depth;
    polling = true;
}
