#pragma once

// Small readers of the lines a scripted session gets back from the program.

#include <chrono>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

inline std::int64_t millisSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t).count();
}

inline bool isBestmove(const std::string& line) { return line.rfind("bestmove ", 0) == 0; }

// The last line read, or "" when none arrived.
inline std::string last(const std::vector<std::string>& lines) { return lines.empty() ? "" : lines.back(); }

// The depth of an iteration's info line, or -1 for any other line.
inline int infoDepth(const std::string& line) {
    static const std::regex DEPTH(R"(^info score (?:cp|mate) -?[0-9]+ depth ([0-9]+) )");
    std::smatch m;
    return std::regex_search(line, m, DEPTH) ? std::stoi(m[1]) : -1;
}
