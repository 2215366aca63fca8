#include "main/LineReader.h"

#include "main/DebugLog.h"
#include "platform/Platform.h"

LineReader::LineReader(int fileDescriptor) : fd(fileDescriptor) { Platform::rawInput(fd); }

// Moves the unread bytes to the front and reads more after them; false at end of input or on a
// read error (both end the input for good).
bool LineReader::fill() {
    if (eof) return false;
    if (start > 0) {
        for (int j = start; j < end; ++j) buffer[j - start] = buffer[j];
        end -= start;
        start = 0;
    }
    if (end == BUFFER_SIZE) return true;  // a full buffer: the caller takes part of a long line
    const int got = Platform::readBytes(fd, buffer + end, BUFFER_SIZE - end);
    if (got > 0) {
        end += got;
        return true;
    }
    eof = true;
    return false;
}

bool LineReader::readLine(std::string& line) {
    if (!readOneLine(line)) return false;
    ++lines;
    if (echo != nullptr) echo->lineRead(line);
    return true;
}

bool LineReader::readOneLine(std::string& line) {
    line.clear();
    while (true) {
        // An LF right after a CR that ended the previous line belongs to that line.
        if (pendingCr && start < end) {
            if (buffer[start] == '\n') ++start;
            pendingCr = false;
        }
        int j = start;
        while (j < end && buffer[j] != '\n' && buffer[j] != '\r') ++j;
        line.append(buffer + start, static_cast<std::string::size_type>(j - start));
        if (j < end) {
            pendingCr = buffer[j] == '\r';
            start = j + 1;
            return true;
        }
        start = end;
        if (!fill()) return !line.empty();  // a last line without a terminator still counts
    }
}

bool LineReader::lineWaiting(int timeoutMs) {
    while (true) {
        if (pendingCr && start < end) {
            if (buffer[start] == '\n') ++start;
            pendingCr = false;
        }
        if (start < end || eof) return true;
        if (!Platform::inputReady(fd, timeoutMs)) return false;
        // Readable: this read does not block. It may bring only the LF of a CR LF pair, which is
        // no line, so look again.
        if (!fill()) return true;  // end of input: the next readLine answers at once
    }
}
