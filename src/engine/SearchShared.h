#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "engine/SearchTypes.h"

class Tables;
class Tablebases;

// What the threads of a pool share, and all that a thread knows of the others: the program's
// tables, the endgame tables, every thread's counts, the main thread's stop flag and its hard
// limit. The pool
// owns it and changes the thread count and the endgame tables between searches only. During a
// search each thread writes its own counts alone, the main thread reads the helpers', and a helper
// that completes the depth asked for sets the main thread's flag.
class SearchShared {
public:
    static constexpr int MAX_THREADS = 64;

    // A thread's nodes and endgame-table probes so far, on a cache line of its own: other threads
    // read them while their thread counts.
    struct alignas(64) Counts {
        std::atomic<std::int64_t> nodes{0};
        std::atomic<std::int64_t> tbHits{0};
    };

    // A helper's last completed iteration, handed to the main thread under the helper's lock: the
    // main thread reads it while the helper may still be searching or unwinding.
    struct Handover {
        LineEval best{};
        int depth = 0;
    };

    explicit SearchShared(Tables& searchTables) : tables(searchTables) {}
    SearchShared(const SearchShared&) = delete;
    SearchShared& operator=(const SearchShared&) = delete;

    // The transposition table all threads search with, and the main thread's other tables, whose
    // sizes the helpers' own tables follow.
    Tables& tables;
    // The endgame tables every thread probes (nullptr: none).
    const Tablebases* tablebases = nullptr;

    // Threads 0 .. threads - 1 exist: the main thread and threads - 1 helpers.
    void setThreads(int threads) { threadCount = threads; }
    Counts& counts(int index) { return perThread[index]; }
    const Counts& counts(int index) const { return perThread[index]; }
    std::int64_t helperNodes() const {
        std::int64_t sum = 0;
        for (int i = 1; i < threadCount; ++i) sum += perThread[i].nodes.load(std::memory_order_relaxed);
        return sum;
    }
    std::int64_t helperTablebaseHits() const {
        std::int64_t sum = 0;
        for (int i = 1; i < threadCount; ++i) sum += perThread[i].tbHits.load(std::memory_order_relaxed);
        return sum;
    }

    // The time (TimeControl::now()) past which the helpers stop by themselves: the main thread's
    // hard limit, which it publishes as the search starts and whenever the limit changes. Helpers
    // run at the program's own priority; with more threads than free cores the main thread may
    // get no processor at its limit, and helpers that stop leave it to the main thread.
    void publishStopTime(std::int64_t t) { stopTime_.store(t, std::memory_order_relaxed); }
    std::int64_t stopTime() const { return stopTime_.load(std::memory_order_relaxed); }

    // The main thread gives its stop flag when it is made; a helper sets it to end the search.
    void setMainStop(std::atomic<bool>& flag) { mainStop = &flag; }
    void stopMain() {
        if (mainStop != nullptr) mainStop->store(true, std::memory_order_relaxed);
    }

private:
    std::array<Counts, MAX_THREADS> perThread{};
    int threadCount = 1;
    std::atomic<bool>* mainStop = nullptr;
    std::atomic<std::int64_t> stopTime_{INT64_MAX};
};
