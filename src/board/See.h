#pragma once

#include <array>

class Board;

// Static exchange evaluation: the material the side to move wins by a capture when both sides keep
// recapturing on the target square with their least valuable attacker, each free to stop. X-rays
// are found through any piece on the line. Values are in pawns internally, the result in
// centipawns. An object is one work area, overwritten by every call: a search thread owns its own.
class See {
public:
    int see(const Board& board, int move);

    static constexpr int MAX_ATTACKERS = 16;  // per side
    static constexpr int MAX_SCORES = 32;     // swap-list entries

    // Exchange value in pawns by piece code + 7; a king counts 99.
    static constexpr std::array<int, 14> piece_values = {0, 1, 3, 3, 5, 9, 99, 0, 99, 9, 5, 3, 3, 1};

private:
    // Every attacker of move_to but the capturing piece, both sides, in the order of the walk.
    void collectAttackers(const Board& board);
    // The swap over the attackers collected: the capture's value in centipawns.
    int exchange(const Board& board, int move, int captured);
    void addSlider(int square, int step, int sliderCode);
    void addHidden(int square);
    void addWhite(int square);
    void addBlack(int square);
    // The same, kept only when `keep` holds, without a branch: the square is written in any
    // case, into the spare slot past a full list.
    void addWhiteIf(int square, bool keep);
    void addBlackIf(int square, bool keep);

    const Board* board = nullptr;
    int move_from = 0;
    int move_to = 0;
    // The lines out of move_to with a slider of either side on them (bit i: the i-th line walked).
    unsigned sliderLines = 0;
    // One slot more than an exchange uses: the spare one the conditional additions may write.
    std::array<int, MAX_ATTACKERS + 1> w_attackers{};
    int w_attackers_total = 0;
    std::array<int, MAX_ATTACKERS + 1> b_attackers{};
    int b_attackers_total = 0;
    std::array<int, MAX_SCORES> scores{};
};
