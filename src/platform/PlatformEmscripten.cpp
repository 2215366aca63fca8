#include "platform/Platform.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include <emscripten.h>

// WebAssembly: standard input is a queue of bytes that JavaScript fills: the lines a page or a
// test sends, or node's standard input when the program runs as a command. Other descriptors have
// no bytes and are at their end at once. There are two builds:
//
// - One thread (PlatformEmscripten.js): the queue lives in JavaScript. A single-threaded module
//   cannot be handed a line while it computes: the browser delivers a worker's messages only
//   between its tasks. So a wait for input, and a look at it during a search, unwind the
//   program's stack to the event loop (Asyncify) and come back once the queue has bytes or the
//   look's turn is over. Each yield costs a stack unwind and a task, so a look during a search
//   yields at most once per YIELD_INTERVAL_MS; between yields it answers from the queue at once.
// - Threads (shared memory): the program runs in a thread of its own, and the module's first
//   thread, which receives the lines, hands their bytes over through varnolt_input_push into a
//   queue here. The program waits for them on a condition variable, as a native one would.

#if defined(__EMSCRIPTEN_PTHREADS__)

#include <condition_variable>
#include <mutex>
#include <string>

namespace {

constexpr int STANDARD_INPUT = 0;

struct InputQueue {
    std::mutex mutex;
    std::condition_variable arrived;
    std::string bytes;
    bool ended = false;

    bool readyLocked() const { return !bytes.empty() || ended; }
};

InputQueue& input() {
    static InputQueue queue;
    return queue;
}

}  // namespace

extern "C" {
// Called by the module's first thread: `size` bytes at `bytes` join the input.
EMSCRIPTEN_KEEPALIVE void varnolt_input_push(const char* bytes, int size) {
    InputQueue& queue = input();
    {
        std::lock_guard<std::mutex> lock(queue.mutex);
        if (queue.ended || size <= 0) return;
        queue.bytes.append(bytes, static_cast<std::size_t>(size));
    }
    queue.arrived.notify_all();
}

// The input ends: once the queue is read, reads return 0.
EMSCRIPTEN_KEEPALIVE void varnolt_input_end() {
    InputQueue& queue = input();
    {
        std::lock_guard<std::mutex> lock(queue.mutex);
        queue.ended = true;
    }
    queue.arrived.notify_all();
}
}

void Platform::rawInput(int) {}

int Platform::readBytes(int fd, char* buffer, int size) {
    if (fd != STANDARD_INPUT || size <= 0) return 0;
    InputQueue& queue = input();
    std::unique_lock<std::mutex> lock(queue.mutex);
    queue.arrived.wait(lock, [&] { return queue.readyLocked(); });
    const std::size_t count = std::min(queue.bytes.size(), static_cast<std::size_t>(size));
    queue.bytes.copy(buffer, count);
    queue.bytes.erase(0, count);
    return static_cast<int>(count);
}

bool Platform::inputReady(int fd, int timeoutMs) {
    if (fd != STANDARD_INPUT) return true;
    InputQueue& queue = input();
    std::unique_lock<std::mutex> lock(queue.mutex);
    if (timeoutMs <= 0) return queue.readyLocked();
    return queue.arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return queue.readyLocked(); });
}

#else

extern "C" {
// Copies up to `size` waiting bytes to `buffer`: the count, 0 at the end of input, -1 when none wait.
int varnolt_input_take(char* buffer, int size);
// Whether bytes wait or the input has ended.
int varnolt_input_ready();
// Returns once bytes arrive, the input ends or `timeoutMs` pass (-1: no limit), from the event loop.
void varnolt_input_wait(int timeoutMs);
// Returns after one turn of the event loop, in which waiting messages are delivered.
void varnolt_input_yield();
}

namespace {

constexpr int STANDARD_INPUT = 0;
constexpr double YIELD_INTERVAL_MS = 10.0;

double lastYield = 0.0;

}  // namespace

void Platform::rawInput(int) {}

int Platform::readBytes(int fd, char* buffer, int size) {
    if (fd != STANDARD_INPUT) return 0;
    while (true) {
        const int got = varnolt_input_take(buffer, size);
        if (got >= 0) return got;
        varnolt_input_wait(-1);
    }
}

bool Platform::inputReady(int fd, int timeoutMs) {
    if (fd != STANDARD_INPUT || varnolt_input_ready() != 0) return true;
    if (timeoutMs > 0) {
        varnolt_input_wait(timeoutMs);
    } else {
        const double now = emscripten_get_now();
        if (now - lastYield < YIELD_INTERVAL_MS) return false;
        lastYield = now;
        varnolt_input_yield();
    }
    return varnolt_input_ready() != 0;
}

#endif

// Wasm memory has no pages to ask for: the tables come from the ordinary heap, aligned.
void* Platform::allocateLarge(std::size_t bytes, std::size_t alignment) {
    if (bytes > static_cast<std::size_t>(-1) - alignment) return nullptr;
    const std::size_t rounded = (bytes + alignment - 1) / alignment * alignment;
    return std::aligned_alloc(alignment, rounded);
}

void Platform::freeLarge(void* memory) noexcept { std::free(memory); }
