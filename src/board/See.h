#pragma once

#include <array>

class Board;

// Static exchange evaluation: the material the side to move wins by a capture when both sides keep
// recapturing on the target square with their least valuable attacker, each free to stop. X-rays
// are found through any piece on the line. Values are in pawns internally, the result in
// centipawns. One work area per thread: not re-entrant.
class See {
public:
    static int see(const Board& board, int move);

    static constexpr int MAX_ATTACKERS = 16;  // per side
    static constexpr int MAX_SCORES = 32;     // swap-list entries

    // Exchange value in pawns by piece code + 7; a king counts 99.
    static constexpr std::array<int, 14> piece_values = {0, 1, 3, 3, 5, 9, 99, 0, 99, 9, 5, 3, 3, 1};

private:
    static void addSlider(int square, int step, int sliderCode);
    static void addHidden(int square);
    static void addWhite(int square);
    static void addBlack(int square);

    static constinit thread_local const Board* board;
    static constinit thread_local int move_from;
    static constinit thread_local int move_to;
    static constinit thread_local std::array<int, MAX_ATTACKERS> w_attackers;
    static constinit thread_local int w_attackers_total;
    static constinit thread_local std::array<int, MAX_ATTACKERS> b_attackers;
    static constinit thread_local int b_attackers_total;
    static constinit thread_local std::array<int, MAX_SCORES> scores;
};
