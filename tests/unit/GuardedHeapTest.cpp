#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstring>

#include "engine/Tablebases.h"
#include "platform/GuardedHeap.h"

namespace {

#if defined(__linux__)

// Every case runs in a child: the redirection and the guarded blocks stay for a process's life.
class GuardedHeapTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// A block takes writes over its whole length and faults one byte past its end, whatever its
// size: small, a page less its head, a page, and several pages.
TEST_F(GuardedHeapTest, WriteJustPastTheEndFaults) {
    for (const unsigned long size : {1ul, 8ul, 24ul, 4080ul, 4096ul, 3 * 4096ul + 8}) {
        SCOPED_TRACE(size);
        const unsigned long rounded = (size + 7) / 8 * 8;
        EXPECT_EXIT(
            {
                auto* block = static_cast<unsigned char*>(GuardedHeap::allocate(size));
                std::memset(block, 0xa5, rounded);
                GuardedHeap::release(block);
                block = static_cast<unsigned char*>(GuardedHeap::allocate(size));
                std::memset(block, 0x5a, rounded);
                _exit(block[rounded - 1] == 0x5a ? 7 : 1);
            },
            ::testing::ExitedWithCode(7), "");
        EXPECT_DEATH(
            {
                auto* block = static_cast<volatile unsigned char*>(GuardedHeap::allocate(size));
                block[rounded] = 1;
            },
            "");
    }
}

TEST_F(GuardedHeapTest, FreedBlockFaultsWhenUsed) {
    EXPECT_DEATH(
        {
            auto* block = static_cast<volatile unsigned char*>(GuardedHeap::allocate(100));
            block[0] = 1;
            GuardedHeap::release(const_cast<unsigned char*>(block));
            block[0] = 2;
        },
        "");
}

// Freed blocks give their memory back and their pages are used again: a library that loads and
// unloads its tables many times does not grow.
TEST_F(GuardedHeapTest, FreedMemoryGoesBack) {
    EXPECT_EXIT(
        {
            const auto residentMb = [] {
                rusage usage{};
                getrusage(RUSAGE_SELF, &usage);
                return usage.ru_maxrss / 1024;
            };
            const long before = residentMb();
            const unsigned long size = 1ul << 20;
            for (int round = 0; round < 300; ++round) {
                void* block = GuardedHeap::allocate(size);
                std::memset(block, 1, size);
                GuardedHeap::release(block);
            }
            _exit(residentMb() - before < 64 ? 7 : 1);
        },
        ::testing::ExitedWithCode(7), "");
}

// The probing library's calls are redirected when it is linked in; a library that is not loaded
// is not found.
TEST_F(GuardedHeapTest, RedirectsTheProbingLibrary) {
    EXPECT_EXIT(_exit(GuardedHeap::redirect("libnot-loaded-here") ? 1 : 7), ::testing::ExitedWithCode(7), "");
    if (!Tablebases::builtIn()) GTEST_SKIP() << "built without Syzygy tablebases (libfathom-dev)";
    EXPECT_EXIT(_exit(GuardedHeap::redirect("libfathom") ? 7 : 1), ::testing::ExitedWithCode(7), "");
}

#endif

}  // namespace
