#pragma once

// Shared pieces of the front-end fuzz targets: the input cut into lines the way the line reader
// cuts standard input, and the program's own output thrown away (it is still formatted in full).

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <streambuf>
#include <string>
#include <vector>

namespace fuzz {

class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

inline void silenceOutput() {
    static NullBuffer sink;
    std::cout.rdbuf(&sink);
    std::cerr.rdbuf(&sink);
}

// Lines end at LF, CR or CR LF; a last unterminated line counts.
inline std::vector<std::string> lines(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> result;
    std::string line;
    bool pendingCr = false;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == '\n' && pendingCr) {
            pendingCr = false;
            continue;
        }
        pendingCr = c == '\r';
        if (c == '\n' || c == '\r') {
            result.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) result.push_back(line);
    return result;
}

}  // namespace fuzz
