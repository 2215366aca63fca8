#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/Platform.h"
#include "transtable/TableMemory.h"

namespace {

using Clock = std::chrono::steady_clock;

long long millisSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// A wait with a timeout ends when bytes arrive, not at the timeout; without bytes it lasts the
// timeout; the bytes come back unchanged, CR LF included; the end of input is ready and reads 0.
TEST(PlatformTest, InputWaitsForBytesAndReadsThemRaw) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    Clock::time_point start = Clock::now();
    EXPECT_FALSE(Platform::inputReady(fds[0], 40));
    EXPECT_GE(millisSince(start), 35);

    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_EQ(write(fds[1], "go\r\n\r", 5), 5);
    });
    start = Clock::now();
    EXPECT_TRUE(Platform::inputReady(fds[0], 5000));
    EXPECT_LT(millisSince(start), 2000);
    writer.join();
    char buffer[16] = {};
    ASSERT_EQ(Platform::readBytes(fds[0], buffer, sizeof buffer), 5);
    EXPECT_EQ(std::memcmp(buffer, "go\r\n\r", 5), 0);
    EXPECT_FALSE(Platform::inputReady(fds[0], 0));

    close(fds[1]);
    EXPECT_TRUE(Platform::inputReady(fds[0], 0));
    EXPECT_EQ(Platform::readBytes(fds[0], buffer, sizeof buffer), 0);
    close(fds[0]);
}

TEST(PlatformTest, LargeMemoryIsAlignedAndWholly) {
    constexpr std::size_t MB = 1024 * 1024;
    for (const std::size_t bytes : {std::size_t{1}, 2 * MB - 1, 2 * MB, 2 * MB + 1, 17 * MB}) {
        SCOPED_TRACE(bytes);
        void* memory = Platform::allocateLarge(bytes, 2 * MB);
        ASSERT_NE(memory, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(memory) % (2 * MB), 0u);
        std::memset(memory, 0xA5, bytes);
        EXPECT_EQ(static_cast<unsigned char*>(memory)[bytes - 1], 0xA5);
        Platform::freeLarge(memory);
    }
    EXPECT_EQ(Platform::allocateLarge(static_cast<std::size_t>(-1) - 10, 2 * MB), nullptr);
}

// The tables' allocator: large tables on the platform's aligned memory, small ones from malloc,
// each freed by the one that gave it.
TEST(PlatformTest, TableAllocatorAlignsLargeTables) {
    for (const std::size_t entries : {std::size_t{1000}, std::size_t{1} << 20}) {
        SCOPED_TRACE(entries);
        std::vector<std::int64_t, TableAllocator<std::int64_t>> table(entries, 7);
        if (entries * sizeof(std::int64_t) >= TableAllocator<std::int64_t>::HUGE_PAGE) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(table.data()) % TableAllocator<std::int64_t>::HUGE_PAGE, 0u);
        }
        EXPECT_EQ(table.back(), 7);
    }
}

}  // namespace
