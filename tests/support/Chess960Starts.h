#pragma once

// The 960 start positions of Chess960 by their usual numbers, and a fixed-seed choice of them.

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace chess960 {

// The first rank of start position n (0..959): n % 4 puts the light-squared bishop on b, d, f or
// h, the next base-4 digit the dark-squared one on a, c, e or g, the next base-6 digit the queen on
// that free square, the rest (0..9) the two knights on a pair of the five squares left, and rook,
// king, rook fill the last three in that order. 518 is the start position of standard chess.
inline std::string backRank(int n) {
    std::string rank(8, ' ');
    rank[2 * (n % 4) + 1] = 'B';
    n /= 4;
    rank[2 * (n % 4)] = 'B';
    n /= 4;
    const auto placeOnFree = [&rank](int index, char piece) {
        for (char& square : rank)
            if (square == ' ' && index-- == 0) square = piece;
    };
    placeOnFree(n % 6, 'Q');
    n /= 6;
    constexpr int KNIGHTS[10][2] = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};
    placeOnFree(KNIGHTS[n][1], 'N');  // the later square first: placing it leaves the earlier's index
    placeOnFree(KNIGHTS[n][0], 'N');
    placeOnFree(0, 'R');
    placeOnFree(0, 'K');
    placeOnFree(0, 'R');
    return rank;
}

inline std::string startFen(int n) {
    std::string black = backRank(n);
    for (char& c : black) c = static_cast<char>(c - 'A' + 'a');
    return black + "/pppppppp/8/8/8/8/PPPPPPPP/" + backRank(n) + " w KQkq - 0 1";
}

// The first `count` of the 960 numbers shuffled with a fixed seed.
inline std::vector<int> startNumbers(std::size_t count) {
    std::vector<int> numbers(960);
    for (int i = 0; i < 960; ++i) numbers[i] = i;
    std::mt19937 random(960);
    std::shuffle(numbers.begin(), numbers.end(), random);
    numbers.resize(count);
    return numbers;
}

}  // namespace chess960
