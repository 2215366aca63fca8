#pragma once

// Book files for the sessions that read one: Polyglot records written by hand.

#include <cstdint>
#include <string>

// One Polyglot record, big-endian: key, move, weight and a zero learning value.
inline void appendRecord(std::string& data, std::uint64_t key, int move, int weight) {
    for (int i = 7; i >= 0; --i) data += static_cast<char>((key >> (8 * i)) & 0xFF);
    data += static_cast<char>((move >> 8) & 0xFF);
    data += static_cast<char>(move & 0xFF);
    data += static_cast<char>((weight >> 8) & 0xFF);
    data += static_cast<char>(weight & 0xFF);
    data.append(4, '\0');
}

constexpr std::uint64_t START_POLYGLOT_KEY = 0x463b96181691fc9cULL;
constexpr int BOOK_E2E4 = 796;  // from e2 to e4
constexpr int BOOK_D2D4 = 731;  // from d2 to d4
