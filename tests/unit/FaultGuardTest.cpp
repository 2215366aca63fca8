#include <gtest/gtest.h>

#include <sys/mman.h>

#include <atomic>
#include <cassert>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/FaultGuard.h"

namespace {

#ifdef VARNOLT_FAULT_GUARD

// The faults a library can make reading a file cut short under it: a read of a page the process may
// not touch (a mapping of its own, so that the read is no fault of the language's), a bus error.
// And an abort, which is not the guard's to catch.
volatile int sink;
void readNowhere() {
    static void* const untouchable = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    sink = *static_cast<volatile int*>(untouchable);
}
void abortLikeAnAssertion() { std::abort(); }
void busError() { std::raise(SIGBUS); }

// Each case in a child: the handlers stay for the process's life.
class FaultGuardTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// A guarded call that faults comes back as false, again and again, and the program goes on; one
// that does not fault comes back true, its work done.
TEST_F(FaultGuardTest, FaultInAGuardedCallComesBackAsFailure) {
    EXPECT_EXIT(
        {
            FaultGuard::install();
            int failures = 0;
            for (int round = 0; round < 3; ++round) {
                failures += FaultGuard::run(readNowhere) ? 0 : 1;
                failures += FaultGuard::run(busError) ? 0 : 1;
            }
            int done = 0;
            const bool ran = FaultGuard::run([&] { done = 42; });
            std::_Exit(failures == 6 && ran && done == 42 ? 7 : 1);
        },
        ::testing::ExitedWithCode(7), "");
}

// Outside a guarded call a fault still ends the program, as it did before the guard.
TEST_F(FaultGuardTest, FaultOutsideAGuardedCallStillEndsTheProgram) {
    EXPECT_DEATH(
        {
            FaultGuard::install();
            FaultGuard::run(readNowhere);
            readNowhere();
        },
        "");
    EXPECT_EXIT(
        {
            FaultGuard::install();
            FaultGuard::run(readNowhere);
            std::abort();
        },
        ::testing::KilledBySignal(SIGABRT), "");
}

// An abort inside a guarded call ends the program too: an assertion that failed or a heap found
// corrupt leaves nothing to go on with.
TEST_F(FaultGuardTest, AbortInAGuardedCallEndsTheProgram) {
    EXPECT_EXIT(
        {
            FaultGuard::install();
            FaultGuard::run(abortLikeAnAssertion);
            std::_Exit(7);
        },
        ::testing::KilledBySignal(SIGABRT), "");
}

// Threads fault and recover on their own: each escape is its thread's.
TEST_F(FaultGuardTest, ThreadsRecoverOnTheirOwn) {
    EXPECT_EXIT(
        {
            FaultGuard::install();
            std::atomic<int> failures{0};
            std::vector<std::thread> threads;
            for (int t = 0; t < 4; ++t)
                threads.emplace_back([&] {
                    for (int i = 0; i < 50; ++i)
                        if (!FaultGuard::run(readNowhere)) ++failures;
                });
            for (auto& thread : threads) thread.join();
            std::_Exit(failures == 200 ? 7 : 1);
        },
        ::testing::ExitedWithCode(7), "");
}

#endif

}  // namespace
