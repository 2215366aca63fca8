#include "platform/Platform.h"

#if defined(_WIN32)

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace {

// Input that the system cannot be asked about: wine gives a program started from a Linux process
// that process's pipes, which PeekNamedPipe does not know. A thread of its own then does all the
// reading of that descriptor, blocking in _read, and hands the bytes over. It is made once and
// never freed, so that it may still be blocked in its read while the program ends.
class InputThread {
public:
    explicit InputThread(int fd) { std::thread([this, fd] { run(fd); }).detach(); }

    bool ready(int timeoutMs) {
        std::unique_lock<std::mutex> lock(mutex);
        // Asked without a wait once a millisecond by a search: no timed wait, which may sleep.
        if (timeoutMs == 0) return !bytes.empty() || ended;
        return arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !bytes.empty() || ended; });
    }

    int read(char* buffer, int size) {
        std::unique_lock<std::mutex> lock(mutex);
        arrived.wait(lock, [this] { return !bytes.empty() || ended; });
        const int count = static_cast<int>(bytes.size() < static_cast<std::size_t>(size) ? bytes.size() : size);
        bytes.copy(buffer, static_cast<std::size_t>(count));
        bytes.erase(0, static_cast<std::size_t>(count));
        return count;
    }

private:
    void run(int fd) {
        std::array<char, 4096> chunk;
        while (true) {
            const int got = _read(fd, chunk.data(), static_cast<unsigned>(chunk.size()));
            std::lock_guard<std::mutex> lock(mutex);
            if (got <= 0) {
                ended = true;
                arrived.notify_all();
                return;
            }
            bytes.append(chunk.data(), static_cast<std::size_t>(got));
            arrived.notify_all();
        }
    }

    std::mutex mutex;
    std::condition_variable arrived;
    std::string bytes;
    bool ended = false;
};

// The descriptor read by an InputThread (one at most: standard input), or -1.
std::mutex threadMutex;
int threadFd = -1;
InputThread* inputThread = nullptr;

InputThread* threadFor(int fd) {
    std::lock_guard<std::mutex> lock(threadMutex);
    return fd == threadFd ? inputThread : nullptr;
}

InputThread* startThread(int fd) {
    std::lock_guard<std::mutex> lock(threadMutex);
    if (inputThread == nullptr) {
        threadFd = fd;
        inputThread = new InputThread(fd);
    }
    return fd == threadFd ? inputThread : nullptr;
}

enum class Peek { EMPTY, READY, UNKNOWN };

// A pipe is ready when it holds bytes or its writer has gone (the read then ends the input).
Peek peekPipe(HANDLE handle) {
    DWORD available = 0;
    if (PeekNamedPipe(handle, nullptr, 0, nullptr, &available, nullptr))
        return available > 0 ? Peek::READY : Peek::EMPTY;
    return GetLastError() == ERROR_BROKEN_PIPE ? Peek::READY : Peek::UNKNOWN;
}

// A console in line mode gives its input to a read only once Enter is pressed: ready when an
// Enter key press is among the waiting events. A character device that is no console (NUL) reads
// at once. `events` tells whether any events wait at all.
bool consoleReady(HANDLE handle, bool& events) {
    events = false;
    DWORD count = 0;
    if (!GetNumberOfConsoleInputEvents(handle, &count)) return true;
    if (count == 0) return false;
    events = true;
    std::array<INPUT_RECORD, 512> records;
    DWORD read = 0;
    if (!PeekConsoleInputA(handle, records.data(), static_cast<DWORD>(records.size()), &read)) return true;
    for (DWORD i = 0; i < read; ++i) {
        const INPUT_RECORD& r = records[i];
        if (r.EventType == KEY_EVENT && r.Event.KeyEvent.bKeyDown &&
            (r.Event.KeyEvent.wVirtualKeyCode == VK_RETURN || r.Event.KeyEvent.uChar.AsciiChar == '\r'))
            return true;
    }
    return false;
}

// Whether the process may lock pages in memory, which large pages need; asked once.
bool largePagesAllowed() {
    static const bool allowed = [] {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return false;
        TOKEN_PRIVILEGES privileges{};
        privileges.PrivilegeCount = 1;
        privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        bool granted = false;
        if (LookupPrivilegeValueA(nullptr, "SeLockMemoryPrivilege", &privileges.Privileges[0].Luid) &&
            AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr))
            granted = GetLastError() == ERROR_SUCCESS;  // ERROR_NOT_ALL_ASSIGNED: not held
        CloseHandle(token);
        return granted;
    }();
    return allowed;
}

}  // namespace

void Platform::rawInput(int fd) { _setmode(fd, _O_BINARY); }

int Platform::readBytes(int fd, char* buffer, int size) {
    if (InputThread* thread = threadFor(fd)) return thread->read(buffer, size);
    const int got = _read(fd, buffer, static_cast<unsigned>(size));
    return got > 0 ? got : 0;
}

bool Platform::inputReady(int fd, int timeoutMs) {
    if (timeoutMs < 0) timeoutMs = 0;
    if (InputThread* thread = threadFor(fd)) return thread->ready(timeoutMs);
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE) return true;  // the read fails at once and ends the input
    const DWORD type = GetFileType(handle) & ~static_cast<DWORD>(FILE_TYPE_REMOTE);
    if (type != FILE_TYPE_PIPE && type != FILE_TYPE_CHAR) return true;  // a file: always readable
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
    while (true) {
        bool events = false;
        if (type == FILE_TYPE_PIPE) {
            const Peek peek = peekPipe(handle);
            if (peek == Peek::READY) return true;
            if (peek == Peek::UNKNOWN) {
                // From now on the thread reads this descriptor, and answers.
                if (InputThread* thread = startThread(fd)) return thread->ready(timeoutMs);
                return true;
            }
        } else if (consoleReady(handle, events)) {
            return true;
        }
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) return false;
        // A console handle is signalled while any event waits, so it is waited on only when none
        // does; a pipe cannot be waited on and is asked again after a millisecond.
        if (type == FILE_TYPE_CHAR && !events)
            WaitForSingleObject(handle, static_cast<DWORD>(deadline - now));
        else
            Sleep(1);
    }
}

void* Platform::allocateLarge(std::size_t bytes, std::size_t alignment) {
    if (bytes > static_cast<std::size_t>(-1) - alignment) return nullptr;
    const SIZE_T largePage = GetLargePageMinimum();
    if (largePage > 0 && largePage % alignment == 0 && largePagesAllowed()) {
        const SIZE_T rounded = (bytes + largePage - 1) / largePage * largePage;
        void* memory = VirtualAlloc(nullptr, rounded, MEM_RESERVE | MEM_COMMIT | MEM_LARGE_PAGES, PAGE_READWRITE);
        if (memory != nullptr) return memory;
    }
    // Ordinary pages. VirtualAlloc aligns to 64 KB; the reservation has room to align further.
    void* base = VirtualAlloc(nullptr, bytes + alignment, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (base == nullptr) return nullptr;
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(base);
    return reinterpret_cast<void*>((address + alignment - 1) & ~(static_cast<std::uintptr_t>(alignment) - 1));
}

void Platform::freeLarge(void* memory) noexcept {
    if (memory == nullptr) return;
    // Both kinds of block are freed from the start of their reservation.
    MEMORY_BASIC_INFORMATION info{};
    if (VirtualQuery(memory, &info, sizeof info) != 0) VirtualFree(info.AllocationBase, 0, MEM_RELEASE);
}

#else

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <unistd.h>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#if defined(__linux__)
namespace {

// The memory Linux could give now without swapping ("MemAvailable" in /proc/meminfo), in bytes;
// 0 when it cannot be read.
std::size_t availableMemory() {
    std::FILE* file = std::fopen("/proc/meminfo", "r");
    if (file == nullptr) return 0;
    static constexpr char KEY[] = "MemAvailable:";
    char line[256];
    std::size_t bytes = 0;
    while (std::fgets(line, sizeof line, file) != nullptr) {
        if (std::strncmp(line, KEY, sizeof KEY - 1) != 0) continue;
        char* end = nullptr;
        const unsigned long long kilobytes = std::strtoull(line + sizeof KEY - 1, &end, 10);
        // Counted in 64 bits: a 32-bit size_t wraps on a machine with 4 GB or more free, and a
        // wrapped count refused tables that fit. A 32-bit program cannot use more than it holds.
        if (end != line + sizeof KEY - 1)
            bytes = kilobytes >= SIZE_MAX / 1024 ? SIZE_MAX : static_cast<std::size_t>(kilobytes * 1024);
        break;
    }
    std::fclose(file);
    return bytes;
}

}  // namespace
#endif

void Platform::rawInput(int) {}

int Platform::readBytes(int fd, char* buffer, int size) {
    while (true) {
        const ssize_t got = ::read(fd, buffer, static_cast<size_t>(size));
        if (got > 0) return static_cast<int>(got);
        if (got < 0 && errno == EINTR) continue;
        return 0;
    }
}

bool Platform::inputReady(int fd, int timeoutMs) {
    pollfd p{};
    p.fd = fd;
    p.events = POLLIN;
    return ::poll(&p, 1, timeoutMs) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void* Platform::allocateLarge(std::size_t bytes, std::size_t alignment) {
    if (bytes > static_cast<std::size_t>(-1) - alignment) return nullptr;
    const std::size_t rounded = (bytes + alignment - 1) / alignment * alignment;
#if defined(__linux__)
    // Linux promises more memory than it has and ends the process when the promise is called in:
    // a table larger than the memory free now is refused instead.
    if (const std::size_t available = availableMemory(); available != 0 && rounded > available) return nullptr;
#endif
    void* memory = std::aligned_alloc(alignment, rounded);
    if (memory == nullptr) return nullptr;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    madvise(memory, rounded, MADV_HUGEPAGE);  // a hint; refusal leaves ordinary pages
#endif
    return memory;
}

void Platform::freeLarge(void* memory) noexcept { std::free(memory); }

#endif
