#include "engine/Engine.h"

#include <cstdint>
#include <stdexcept>
#include <string>

#include "board/Board.h"
#include "engine/SearchThread.h"
#include "engine/Tablebases.h"
#include "engine/TimeControl.h"
#include "transtable/RepTable.h"
#include "transtable/Tables.h"

// A helper: its search state and the thread that runs it. `seen` is the last search it was
// woken for.
struct Engine::Helper {
    std::unique_ptr<SearchThread> search;
    std::thread thread;
    std::uint64_t seen = 0;
};

Engine::Engine(Tables& tables, SearchHost& searchHost)
    : sharedState(std::make_unique<SearchShared>(tables)),
      shared(*sharedState),
      host(searchHost),
      main(std::make_unique<SearchThread>(0, shared, &searchHost)) {}

Engine::~Engine() {
    waitForHelpers();
    stopHelperThreads();
}

void Engine::setThreads(int count) {
    if (count < THREADS_MIN || count > THREADS_MAX)
        throw std::invalid_argument("Threads must be between " + std::to_string(THREADS_MIN) + " and " +
                                    std::to_string(THREADS_MAX));
    if (count == threads()) return;
    waitForHelpers();
    stopHelperThreads();
    if (count > 1 && !rootBoard) {
        rootBoard = std::make_unique<Board>();
        rootGame = std::make_unique<RepTable>(1);
    }
    for (int i = 1; i < count; ++i) {
        auto helper = std::make_unique<Helper>();
        helper->search = std::make_unique<SearchThread>(i, shared, nullptr);
        helper->seen = generation;
        helpers.push_back(std::move(helper));
    }
    shared.setThreads(count);
    try {
        for (auto& helper : helpers) {
            Helper& h = *helper;
            h.thread = std::thread([this, &h] { helperLoop(h); });
        }
    } catch (...) {
        // A system that gives no more threads (WebAssembly without them, a process at its limit):
        // the engine stays single-threaded, and the front end reports the failure.
        stopHelperThreads();
        throw;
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
    shared.setThreads(1);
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
        // The search runs unlocked, so the helpers work in parallel and the main thread can take
        // the mutex.
        lock.unlock();
        helper.search->searchAsHelper();
        lock.lock();
        if (--busy == 0) idle.notify_all();
    }
}

std::int64_t Engine::helperNodes() const { return shared.helperNodes(); }

std::int64_t Engine::helperTablebaseHits() const { return shared.helperTablebaseHits(); }

std::int64_t Engine::nodes() const { return main->nodes() + helperNodes(); }

void Engine::forgetSearches() {
    waitForHelpers();
    main->forgetDepth();
    for (auto& helper : helpers) {
        helper->search->forgetDepth();
        helper->search->clearOwnTables();
    }
}

const SearchResult& Engine::search(Board& board, int depth, int timeLeft, int increment, int movetime, bool ponder) {
    Limits limits;
    limits.depth = depth;
    limits.timeLeft = timeLeft;
    limits.increment = increment;
    limits.movetime = movetime;
    limits.ponder = ponder;
    return search(board, limits);
}

const SearchResult& Engine::search(Board& board, const Limits& given) {
    waitForHelpers();
    // A root the endgame tables cover is searched only over the moves that keep its result.
    Limits ranked;
    bool byTables = false;
    if (shared.tablebases != nullptr && shared.tablebases->largest() > 0) {
        ranked = given;
        byTables = shared.tablebases->restrictRoot(board, ranked);
    }
    const Limits& limits = byTables ? ranked : given;
    if (helpers.empty()) {
        main->search(board, limits);
    } else {
        // The helpers get the position before the main thread's search path is on its board:
        // one copy here, which each helper copies again in its own thread.
        *rootBoard = board;
        *rootGame = shared.tables.repetition();
        // The clock starts here for every thread, and the helpers know the main thread's hard
        // limit before they run: once they do, the main thread may wait for a processor.
        Limits started = limits;
        if (started.startTime == 0) started.startTime = TimeControl::now();
        TimeControl clock;
        clock.start(started, started.startTime);
        shared.publishStopTime(clock.stopTime());
        for (auto& helper : helpers) helper->search->prepareHelper(*rootBoard, *rootGame, started);
        main->clearStop();
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++generation;
            busy = static_cast<int>(helpers.size());
        }
        wake.notify_all();
        {
            // However the main thread's search ends, every helper is told to stop with it; none
            // is waited for.
            struct StopHelpers {
                Engine& engine;
                ~StopHelpers() {
                    for (auto& helper : engine.helpers) helper->search->requestStop();
                }
            } guard{*this};
            main->think(board, started);
        }
        Handover deeper;
        if (deeperHelper(limits, deeper) && !main->result().quitReceived) {
            main->takeLine(deeper);
            const SearchResult& taken = main->result();
            host.reportLine({taken.best, taken.completedDepth, 0, main->reportedNodes(),
                             TimeControl::now() - taken.startTime, taken.tablebaseRoot});
        }
    }
    main->finishResult();
    return main->result();
}

void Engine::waitForHelpers() {
    for (auto& helper : helpers) helper->search->requestStop();
    std::unique_lock<std::mutex> lock(mutex);
    idle.wait(lock, [&] { return busy == 0; });
}

bool Engine::deeperHelper(const Limits& limits, Handover& deeper) const {
    // Several lines are the main thread's alone.
    if (limits.multiPV > 1) return false;
    bool found = false;
    int bestDepth = main->result().completedDepth;
    for (const auto& helper : helpers) {
        const Handover r = helper->search->handedOver();
        if (r.best.line[0] == 0) continue;
        if (r.depth > bestDepth || (found && r.depth == bestDepth && r.best.eval > deeper.best.eval)) {
            deeper = r;
            found = true;
            bestDepth = r.depth;
        }
    }
    return found;
}
