#include "engine/Engine.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>

#include "board/Board.h"
#include "engine/SearchThread.h"

namespace {

constexpr int MATE_SCORE = 31999;      // mated at ply p scores p - MATE_SCORE
constexpr int MATE_THRESHOLD = 31000;  // beyond this a score is a mate score

}  // namespace

// A helper: its search state and the thread that runs it. `seen` is the last search it was
// woken for.
struct Engine::Helper {
    std::unique_ptr<SearchThread> search;
    std::thread thread;
    std::uint64_t seen = 0;
};

void Engine::KillerMoves::clear() {
    primaryKillerss.fill(0);
    secondaryKillerss.fill(0);
}

void Engine::KillerMoves::addKiller(int ply, int move) {
    if (move == primaryKillerss[ply]) return;
    secondaryKillerss[ply] = primaryKillerss[ply];
    primaryKillerss[ply] = move;
}

std::int64_t Engine::now() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void Engine::sortMoves(Move* moves, int start, int end) {
    for (int i = start + 1; i < end; ++i) {
        const Move m = moves[i];
        int j = i - 1;
        while (j >= start && moves[j].score < m.score) {
            moves[j + 1] = moves[j];
            --j;
        }
        moves[j + 1] = m;
    }
}

int Engine::calculateTime(int timeLeft, int increment, int movetime) {
    if (movetime != 0) return movetime;
    int t = timeLeft / 40 + increment;
    if (t >= timeLeft) t = timeLeft - 500;
    if (t < 0) t = 100;
    return t;
}

int Engine::budgetFor(const Limits& limits) {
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

bool Engine::usesClock(const Limits& limits) {
    return limits.clockGiven || limits.movetime != 0 || (limits.depth == 0 && limits.nodes <= 0 && limits.mate <= 0);
}

int Engine::mateIn(int eval) {
    if (eval >= MATE_THRESHOLD) {
        const int d = MATE_SCORE - eval;
        return d / 2 + d % 2;
    }
    const int p = eval + MATE_SCORE;
    return -((p - p % 2) / 2 + p % 2);
}

Engine::Engine() : main(std::make_unique<SearchThread>(0, this)) {}

Engine::~Engine() { stopHelperThreads(); }

void Engine::setThreads(int count) {
    if (count < THREADS_MIN || count > THREADS_MAX)
        throw std::invalid_argument("Threads must be between " + std::to_string(THREADS_MIN) + " and " +
                                    std::to_string(THREADS_MAX));
    if (count == threads()) return;
    stopHelperThreads();
    for (int i = 1; i < count; ++i) {
        auto helper = std::make_unique<Helper>();
        helper->search = std::make_unique<SearchThread>(i, this);
        helper->seen = generation;
        helpers.push_back(std::move(helper));
    }
    for (auto& helper : helpers) {
        Helper& h = *helper;
        h.thread = std::thread([this, &h] { helperLoop(h); });
    }
}

void Engine::stopHelperThreads() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        quitting = true;
    }
    wake.notify_all();
    for (auto& helper : helpers)
        if (helper->thread.joinable()) helper->thread.join();
    helpers.clear();
    std::lock_guard<std::mutex> lock(mutex);
    quitting = false;
}

// A helper's life: parked until a search wakes it or the engine lets it go.
void Engine::helperLoop(Helper& helper) {
    std::unique_lock<std::mutex> lock(mutex);
    while (true) {
        wake.wait(lock, [&] { return quitting || generation != helper.seen; });
        if (quitting) return;
        helper.seen = generation;
        lock.unlock();
        helper.search->searchAsHelper();
        lock.lock();
        if (--busy == 0) idle.notify_all();
    }
}

std::int64_t Engine::helperNodes() const {
    std::int64_t sum = 0;
    for (const auto& helper : helpers) sum += helper->search->publishedNodes();
    return sum;
}

std::int64_t Engine::nodes() const { return main->totalNodesSearched + helperNodes(); }

void Engine::forgetSearches() {
    main->current_depth = 0;
    for (auto& helper : helpers) {
        helper->search->current_depth = 0;
        helper->search->clearOwnTables();
    }
}

Engine::LineEval Engine::search(Board& board, int depth, int timeLeft, int increment, int movetime, bool ponderArg) {
    Limits limits;
    limits.depth = depth;
    limits.timeLeft = timeLeft;
    limits.increment = increment;
    limits.movetime = movetime;
    limits.ponder = ponderArg;
    return search(board, limits);
}

Engine::LineEval Engine::search(Board& board, const Limits& limits) {
    LineEval result;
    if (helpers.empty()) {
        result = main->search(board, limits);
    } else {
        // The helpers get the position before the main thread's search path is on its board.
        for (auto& helper : helpers) helper->search->prepareHelper(board, limits);
        main->stopSearch.store(false, std::memory_order_relaxed);
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++generation;
            busy = static_cast<int>(helpers.size());
        }
        wake.notify_all();
        {
            // However the main thread's search ends, no helper outlives it.
            struct StopHelpers {
                Engine& engine;
                ~StopHelpers() { engine.stopHelpersAndWait(); }
            } guard{*this};
            result = main->searchWithHelpers(board, limits);
        }
        if (const SearchThread* deeper = deeperHelper(); deeper != nullptr && !main->quitReceived) {
            result = deeper->finalEval;
            std::cout << main->thinkingLine(result, main->startTime, 0, deeper->completedDepth) << std::endl;
        }
    }
    stopReceived = main->stopReceived;
    ponderhitReceived = main->ponderhitReceived;
    onePlyBestMove = main->onePlyBestMove;
    firstRootMove = main->firstRootMove;
    ponder = main->ponder;
    if (main->quitReceived) {
        stopHelperThreads();
        std::cout.flush();
        std::cerr.flush();
        std::exit(0);
    }
    return result;
}

void Engine::stopHelpersAndWait() {
    for (auto& helper : helpers) helper->search->stopSearch.store(true, std::memory_order_relaxed);
    std::unique_lock<std::mutex> lock(mutex);
    idle.wait(lock, [&] { return busy == 0; });
}

const SearchThread* Engine::deeperHelper() const {
    // Several lines are the main thread's alone.
    if (main->multiPV > 1) return nullptr;
    const SearchThread* best = nullptr;
    int bestDepth = main->completedDepth;
    for (const auto& helper : helpers) {
        const SearchThread& h = *helper->search;
        if (h.finalEval.line[0] == 0) continue;
        if (h.completedDepth > bestDepth || (best != nullptr && h.completedDepth == bestDepth &&
                                            h.finalEval.eval > best->finalEval.eval)) {
            best = &h;
            bestDepth = h.completedDepth;
        }
    }
    return best;
}
