#include "platform/Platform.h"

#include <cstdlib>

#include <emscripten.h>

// WebAssembly: standard input is a queue of bytes that JavaScript fills (PlatformEmscripten.js): the
// lines a page or a test sends, or node's standard input when the program runs as a command. Other
// descriptors have no bytes and are at their end at once.
//
// A single-threaded module cannot be handed a line while it computes: the browser delivers a
// worker's messages only between its tasks. So a wait for input, and a look at it during a search,
// unwind the program's stack to the event loop (Asyncify) and come back once the queue has bytes
// or the look's turn is over. Each yield costs a stack unwind and a task, so a look during a search
// yields at most once per YIELD_INTERVAL_MS; between yields it answers from the queue at once.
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

// Wasm memory has no pages to ask for: the tables come from the ordinary heap, aligned.
void* Platform::allocateLarge(std::size_t bytes, std::size_t alignment) {
    if (bytes > static_cast<std::size_t>(-1) - alignment) return nullptr;
    const std::size_t rounded = (bytes + alignment - 1) / alignment * alignment;
    return std::aligned_alloc(alignment, rounded);
}

void Platform::freeLarge(void* memory) noexcept { std::free(memory); }
