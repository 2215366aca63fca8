#pragma once

#include <cstddef>

// What differs between the systems Varnolt is built for (Linux on x86-64 and ARM, Windows), and
// nothing else. The line reader asks it about standard input and the table allocator asks it for
// memory; above those two the code is the same everywhere, and the board, the tables and the
// search never see a system call. It includes nothing of the engine's: every folder may use it.
//
// - Input: whether a read of a file descriptor would return at once (bytes ready, or the end of
//   input), with poll() on POSIX systems; on Windows PeekNamedPipe for a pipe, the console's input
//   events for a console (a line is there once its Enter key is), and a file is always ready. The
//   bytes are read unchanged: on Windows the descriptor is switched to binary mode, so CR LF reaches
//   the reader as two bytes and Ctrl-Z ends nothing (the reader takes LF, CR and CR LF itself).
// - Output needs nothing here. Standard output stays in the C library's text mode, so on Windows
//   every line ends CR LF, the system's line ending, and the streams flush it as on Linux.
// - The clock needs nothing here either: std::chrono::steady_clock is monotonic on every one of
//   these systems (on Windows it reads the performance counter), and the engine uses it directly.
// - Threads need nothing here: a search's helpers run at the program's own priority, as its
//   other threads do.
// - Memory of the large tables: aligned as asked and, where the system offers them, on large
//   pages (a hint to Linux's transparent huge pages; on Windows large pages only when the process
//   holds the lock-memory privilege, which most users do not grant), else ordinary pages.
class Platform {
public:
    // Makes `fd` deliver its bytes as they are (Windows: binary mode); nothing on POSIX systems.
    static void rawInput(int fd);
    // Reads up to `size` bytes of `fd` into `buffer`: the count, or 0 at the end of input or on a
    // read error. Blocks until at least one byte is there.
    static int readBytes(int fd, char* buffer, int size);
    // Whether a read of `fd` would not block: bytes ready or the end of input reached. Waits up to
    // `timeoutMs` milliseconds for that (0: answers at once).
    static bool inputReady(int fd, int timeoutMs);

    // At least `bytes` bytes aligned to `alignment` (a power of two), or nullptr. Freed only by
    // freeLarge.
    static void* allocateLarge(std::size_t bytes, std::size_t alignment);
    static void freeLarge(void* memory) noexcept;
};
