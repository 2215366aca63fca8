#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/SearchTypes.h"

// The clock and the limits of one search: the budget of the move, the hard limit at which the
// poll ends the search, and the rule after each completed iteration (time, depth, mate in one,
// a mate or node limit). A default-made one limits nothing and never polls.
//
// A pondering search ignores the clock until "ponderhit"; the time spent pondering still counts,
// since the start time and the budget stay.
class TimeControl {
public:
    // With a safe budget the poll ends the search this many milliseconds before the budget: the
    // last poll interval, the unwinding and the printed answer fit in them.
    static constexpr int ANSWER_RESERVE = 5;

    static int calculateTime(int timeLeft, int increment, int movetime);
    // The budget of a move: calculateTime's, shaped by movestogo and, with safeClock, cut to the
    // clock (or the movetime) less the move overhead. Never negative.
    static int budgetFor(const Limits& limits);
    // Whether the budget ends the search: a clock or a movetime was given, or no limit at all
    // (the short default search). Otherwise only the depth, node or mate limit (or "stop") does.
    static bool usesClock(const Limits& limits);
    // Wall-clock milliseconds.
    static std::int64_t now();

    // The main thread's search of `limits`, started at `startTime`.
    void start(const Limits& limits, std::int64_t startTime);
    // A helper's: no clock and no limit of its own; it polls only to tell its node count, and the
    // depth asked for is what it reports reaching.
    void startHelper(const Limits& limits, std::int64_t startTime);
    void ponderhit() { ponder = false; }
    // A "stop" before the first iteration has completed: that iteration may finish, so that the
    // answer is a searched move, but only within the search's budget: the hard limit of a timed
    // search, the first STOP_GRACE milliseconds of an untimed or pondering one. Past that the poll
    // ends the search (at once when the stop came later). Later calls change nothing.
    void deferStop() {
        if (stopDeferred) return;
        stopDeferred = true;
        deferredLimit = timed && !ponder ? hardLimit : STOP_GRACE;
    }
    // A stop is waiting for the first iteration: the input that follows it is the front end's.
    bool stopPending() const { return stopDeferred; }

    bool pondering() const { return ponder; }
    std::int64_t startTime() const { return start_; }
    int budget() const { return timeForThisMove; }
    // Whether the search polls at all, and whether a poll reads the input.
    bool polls() const { return polling; }
    bool readsInput() const { return readInput; }
    // The depth asked for has been completed (a helper's test).
    bool depthReached(int depth) const { return depthLimit > 0 && depth >= depthLimit; }
    // The poll's rule at time `t`: past the hard limit, or past the node limit; `nodes()` gives
    // every thread's count and is asked only under a node limit.
    template <class Nodes>
    bool mustStop(std::int64_t t, Nodes nodes) const {
        if (stopDeferred && t - start_ > deferredLimit) return true;
        if (ponder) return false;
        if (timed && t - start_ > hardLimit) return true;
        return nodeLimit > 0 && nodes() >= nodeLimit;
    }

    // The time (now()) past which the poll's clock rule ends the search: the hard limit, or the
    // limit of a deferred stop; INT64_MAX while only "stop", the input or a node limit can.
    std::int64_t stopTime() const {
        std::int64_t t = stopDeferred ? start_ + deferredLimit : INT64_MAX;
        if (timed && !ponder) t = std::min(t, start_ + hardLimit);
        return t;
    }

    // The rule after an iteration of `depth` plies completed with `score`.
    template <class Nodes>
    bool finishAfterIteration(int score, int depth, Nodes nodes) const {
        if (stopDeferred) return true;
        if (ponder) return false;
        const std::int64_t elapsed = now() - start_;
        // At or past the limit: a negative limit, or one a pondering search went past before
        // "ponderhit", would never be met by equality.
        bool finish = score == Search::MATE_IN_ONE;
        if (fixedDepth && depth >= depthLimit) finish = true;
        if (mateLimit > 0 && score >= Search::MATE_THRESHOLD && Search::mateIn(score) <= mateLimit) finish = true;
        if (nodeLimit > 0 && nodes() >= nodeLimit) finish = true;
        if (timed) {
            if (moveTime != 0) finish = finish || elapsed > timeForThisMove;
            else finish = finish || static_cast<double>(elapsed) > SOFT_TIME_FRACTION * timeForThisMove;
        }
        return finish;
    }

private:
    static constexpr double SOFT_TIME_FRACTION = 0.9;
    static constexpr int STOP_GRACE = 1000;

    std::int64_t start_ = 0;
    int timeForThisMove = 0;
    // Elapsed milliseconds after which the poll ends a timed search.
    int hardLimit = 0;
    int moveTime = 0;
    bool timed = false;
    bool ponder = false;
    bool fixedDepth = false;
    int depthLimit = 0;
    std::int64_t nodeLimit = 0;
    int mateLimit = 0;
    bool polling = false;
    bool readInput = false;
    bool stopDeferred = false;
    // Elapsed milliseconds after which a deferred stop ends the search.
    std::int64_t deferredLimit = 0;
};
