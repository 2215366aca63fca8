#pragma once

#include <cstdint>
#include <string>

class DebugLog;

// A buffered line reader over a file descriptor. Lines end at LF, CR or CR LF (a pending CR is
// remembered so that the LF after it does not make an empty line). lineWaiting() answers without
// blocking: unread bytes in the buffer, or the platform layer reporting input (end of input counts,
// so that the next readLine returns false at once). The descriptor delivers its bytes unchanged on
// every system, so the line ends are the reader's alone.
class LineReader {
public:
    explicit LineReader(int fd);

    // Reads one line without its terminator; false at end of input (a last unterminated line is
    // still returned first).
    bool readLine(std::string& line);
    // With a timeout, waits up to that many milliseconds for input to arrive.
    bool lineWaiting(int timeoutMs = 0);
    bool atEof() const { return eof && start == end; }
    // The lines returned so far.
    std::int64_t linesRead() const { return lines; }
    // Every line returned from now on is also handed to `log` (nullptr: to none).
    void echoTo(DebugLog* log) { echo = log; }

private:
    bool fill();
    bool readOneLine(std::string& line);

    static constexpr int BUFFER_SIZE = 65536;
    int fd;
    char buffer[BUFFER_SIZE];
    int start = 0;
    int end = 0;
    bool eof = false;
    bool pendingCr = false;
    std::int64_t lines = 0;
    DebugLog* echo = nullptr;
};
