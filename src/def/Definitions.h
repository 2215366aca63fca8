#pragma once

#include <array>

// The small vocabulary of integers that the whole engine speaks.
//
// Squares are 0x88 indexes: rank * 16 + file, a1 = 0, h8 = 119. An index is on the board exactly
// when (index & 0x88) == 0, so every per-square array has 128 entries of which 64 are used.
// Pieces are signed codes (positive White, negative Black, 0 empty); |code| - 1 is the kind index
// 0..5 (king, queen, rook, bishop, knight, pawn) of the key tables.
//
// ATTACK_ARRAY and DELTA_ARRAY are indexed by (attacked - attacker + 128): the first says which
// piece kinds could attack along that difference on an empty board, the second gives the unit
// step from the attacker toward the attacked square (the whole jump for a knight).

namespace definitions_detail {

constexpr int sign(int v) { return (v > 0) - (v < 0); }
constexpr int absolute(int v) { return v < 0 ? -v : v; }

// Splits a difference d into 16 * dr + df with df in -7..7; false when no such split exists.
constexpr bool splitDifference(int d, int& dr, int& df) {
    for (int r = -7; r <= 7; ++r) {
        const int f = d - 16 * r;
        if (f >= -7 && f <= 7) {
            dr = r;
            df = f;
            return true;
        }
    }
    return false;
}

constexpr std::array<int, 257> makeAttackArray(bool wantDelta) {
    std::array<int, 257> table{};
    for (int i = 0; i < 257; ++i) {
        const int d = i - 128;
        int dr = 0;
        int df = 0;
        if (d == 0 || !splitDifference(d, dr, df)) continue;
        const int ar = absolute(dr);
        const int af = absolute(df);
        int code = 0;
        int step = 0;
        if ((ar == 1 && af == 2) || (ar == 2 && af == 1)) {
            code = 6;
            step = d;
        } else if (dr == 0 || df == 0) {
            const int k = ar > af ? ar : af;
            code = k == 1 ? 1 : 2;
            step = dr == 0 ? sign(df) : 16 * sign(dr);
        } else if (ar == af) {
            step = 16 * sign(dr) + sign(df);
            code = dr == 1 ? 3 : (dr == -1 ? 4 : 5);
        }
        table[i] = wantDelta ? step : code;
    }
    return table;
}

}  // namespace definitions_detail

class Definitions {
public:
    // Piece codes.
    static constexpr int W_KING = 1;
    static constexpr int W_QUEEN = 2;
    static constexpr int W_ROOK = 3;
    static constexpr int W_BISHOP = 4;
    static constexpr int W_KNIGHT = 5;
    static constexpr int W_PAWN = 6;
    static constexpr int B_KING = -1;
    static constexpr int B_QUEEN = -2;
    static constexpr int B_ROOK = -3;
    static constexpr int B_BISHOP = -4;
    static constexpr int B_KNIGHT = -5;
    static constexpr int B_PAWN = -6;
    static constexpr int EMPTY_SQUARE = 0;

    // Side to move.
    static constexpr int WHITE_TO_MOVE = 1;
    static constexpr int BLACK_TO_MOVE = -1;

    // Castling rights of one side, two bits.
    static constexpr int CASTLE_NONE = 0;
    static constexpr int CASTLE_SHORT = 1;
    static constexpr int CASTLE_LONG = 2;
    static constexpr int CASTLE_BOTH = 3;

    // Move types; 4 and above are promotions, type - 2 is the new piece's absolute code.
    static constexpr int ORDINARY_MOVE = 0;
    static constexpr int SHORT_CASTLE = 1;
    static constexpr int LONG_CASTLE = 2;
    static constexpr int EN_PASSANT_CAPTURE = 3;
    static constexpr int PROMOTION_QUEEN = 4;
    static constexpr int PROMOTION_ROOK = 5;
    static constexpr int PROMOTION_BISHOP = 6;
    static constexpr int PROMOTION_KNIGHT = 7;

    // ATTACK_ARRAY codes.
    static constexpr int ATTACK_NONE = 0;
    static constexpr int ATTACK_KQR = 1;
    static constexpr int ATTACK_QR = 2;
    static constexpr int ATTACK_KQB_WP = 3;
    static constexpr int ATTACK_KQB_BP = 4;
    static constexpr int ATTACK_QB = 5;
    static constexpr int ATTACK_N = 6;

    // Direction tables; the order is the order of generation and of the attack maps.
    static constexpr std::array<int, 8> bishop_delta = {-15, -17, 15, 17, 0, 0, 0, 0};
    static constexpr std::array<int, 8> rook_delta = {-1, -16, 1, 16, 0, 0, 0, 0};
    static constexpr std::array<int, 8> queen_delta = {-15, -17, 15, 17, -1, -16, 1, 16};
    static constexpr std::array<int, 8> king_delta = {-15, -17, 15, 17, -1, -16, 1, 16};
    static constexpr std::array<int, 8> knight_delta = {18, 33, 31, 14, -31, -33, -18, -14};

    static constexpr std::array<int, 257> ATTACK_ARRAY = definitions_detail::makeAttackArray(false);
    static constexpr std::array<int, 257> DELTA_ARRAY = definitions_detail::makeAttackArray(true);

    static constexpr bool onBoard(int square) { return (square & 0x88) == 0; }
};

// Known rows of the two tables, as (difference: attack code, step).
static_assert(Definitions::ATTACK_ARRAY[128 - 119] == 5 && Definitions::DELTA_ARRAY[128 - 119] == -17);
static_assert(Definitions::ATTACK_ARRAY[128 - 112] == 2 && Definitions::DELTA_ARRAY[128 - 112] == -16);
static_assert(Definitions::ATTACK_ARRAY[128 - 105] == 5 && Definitions::DELTA_ARRAY[128 - 105] == -15);
static_assert(Definitions::ATTACK_ARRAY[128 - 33] == 6 && Definitions::DELTA_ARRAY[128 - 33] == -33);
static_assert(Definitions::ATTACK_ARRAY[128 - 17] == 4 && Definitions::DELTA_ARRAY[128 - 17] == -17);
static_assert(Definitions::ATTACK_ARRAY[128 - 15] == 4 && Definitions::DELTA_ARRAY[128 - 15] == -15);
static_assert(Definitions::ATTACK_ARRAY[128 - 7] == 2 && Definitions::DELTA_ARRAY[128 - 7] == -1);
static_assert(Definitions::ATTACK_ARRAY[128] == 0 && Definitions::DELTA_ARRAY[128] == 0);
static_assert(Definitions::ATTACK_ARRAY[128 + 3] == 2 && Definitions::DELTA_ARRAY[128 + 3] == 1);
static_assert(Definitions::ATTACK_ARRAY[128 + 14] == 6 && Definitions::DELTA_ARRAY[128 + 14] == 14);
static_assert(Definitions::ATTACK_ARRAY[128 + 15] == 3 && Definitions::DELTA_ARRAY[128 + 15] == 15);
static_assert(Definitions::ATTACK_ARRAY[128 + 16] == 1 && Definitions::DELTA_ARRAY[128 + 16] == 16);
static_assert(Definitions::ATTACK_ARRAY[128 + 19] == 0 && Definitions::DELTA_ARRAY[128 + 19] == 0);
static_assert(Definitions::ATTACK_ARRAY[128 + 32] == 2 && Definitions::DELTA_ARRAY[128 + 32] == 16);
static_assert(Definitions::ATTACK_ARRAY[128 + 34] == 5 && Definitions::DELTA_ARRAY[128 + 34] == 17);
static_assert(Definitions::ATTACK_ARRAY[0] == 0 && Definitions::ATTACK_ARRAY[256] == 0);
