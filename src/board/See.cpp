#include "board/See.h"

#include <array>

#include "board/Board.h"
#include "board/Move.h"
#include "def/Definitions.h"

using D = Definitions;

namespace {

// The eight lines out of a square in the order they are walked (17, 15, -15, -17, 16, -16, 1, -1),
// one bit each, by the difference piece - square: the line of the square the piece stands on,
// 0 when it stands on none of them.
constexpr std::array<unsigned, 257> makeLineBits() {
    constexpr std::array<int, 8> steps = {17, 15, -15, -17, 16, -16, 1, -1};
    std::array<unsigned, 257> table{};
    for (int d = 0; d < 257; ++d)
        for (int i = 0; i < 8; ++i)
            if (D::DELTA_ARRAY[d] == steps[i]) table[d] = 1u << i;
    return table;
}
constexpr std::array<unsigned, 257> LINE_BIT = makeLineBits();
static_assert(LINE_BIT[128 + 34] == 1u && LINE_BIT[128 - 45] == 4u && LINE_BIT[128 + 96] == 16u &&
              LINE_BIT[128 - 5] == 128u && LINE_BIT[128 + 33] == 0u && LINE_BIT[128] == 0u);

}  // namespace

// The attacker lists are bounded: a seventeenth attacker of one side (only possible with many
// promoted pieces) is left out of the exchange instead of being written past the list.
inline void See::addWhiteIf(int square, bool keep) {
    w_attackers[w_attackers_total] = square;
    w_attackers_total += keep & (w_attackers_total < MAX_ATTACKERS);
}

inline void See::addBlackIf(int square, bool keep) {
    b_attackers[b_attackers_total] = square;
    b_attackers_total += keep & (b_attackers_total < MAX_ATTACKERS);
}

void See::addWhite(int square) { addWhiteIf(square, true); }

void See::addBlack(int square) { addBlackIf(square, true); }

int See::see(const Board& b, int move) {
    const int captured = Move::capture(move);
    if (captured == D::EMPTY_SQUARE) return 0;

    move_to = Move::toIndex(move);
    move_from = Move::fromIndex(move);
    w_attackers_total = 0;
    b_attackers_total = 0;
    board = &b;
    collectAttackers(b);
    return exchange(b, move, captured);
}

inline void See::collectAttackers(const Board& b) {
    const auto& sq = b.boardArray;

    // Its own walk, not the board's attacker enumeration (piece list order): the order decides ties.
    // Attackers in a fixed order (it breaks ties between equal values): pawns, knights, kings,
    // then sliders ray by ray. The capturing piece itself starts the swap list instead.
    // Whether a piece stands there is anyone's guess: the pawns, knights and kings are added
    // without branches. An off-board pawn square reads a square of the board instead, and is
    // not kept.
    const auto pawnOn = [&](int square, int pawn) {
        const int there = sq[square & 127] == pawn;
        return (static_cast<int>(D::onBoard(square)) & there & static_cast<int>(square != move_from)) != 0;
    };
    addWhiteIf(move_to - 15, pawnOn(move_to - 15, D::W_PAWN));
    addWhiteIf(move_to - 17, pawnOn(move_to - 17, D::W_PAWN));
    addBlackIf(move_to + 15, pawnOn(move_to + 15, D::B_PAWN));
    addBlackIf(move_to + 17, pawnOn(move_to + 17, D::B_PAWN));

    for (int i = 0; i < b.w_knights.count; ++i) {
        const int k = b.w_knights.pieces[i];
        addWhiteIf(k, (k != move_from) & (D::ATTACK_ARRAY[move_to - k + 128] == D::ATTACK_N));
    }
    for (int i = 0; i < b.b_knights.count; ++i) {
        const int k = b.b_knights.pieces[i];
        addBlackIf(k, (k != move_from) & (D::ATTACK_ARRAY[move_to - k + 128] == D::ATTACK_N));
    }

    const auto kingAttacks = [&](int k) {
        const int code = D::ATTACK_ARRAY[move_to - k + 128];
        return (k != move_from) &
               ((code == D::ATTACK_KQR) | (code == D::ATTACK_KQB_WP) | (code == D::ATTACK_KQB_BP));
    };
    if (b.w_king.count > 0) addWhiteIf(b.w_king.pieces[0], kingAttacks(b.w_king.pieces[0]));
    if (b.b_king.count > 0) addBlackIf(b.b_king.pieces[0], kingAttacks(b.b_king.pieces[0]));

    // A line without a slider of either side anywhere on it can add nothing, first attacker or
    // hidden behind one: only the others are walked.
    unsigned lines = 0;
    const unsigned* const lineOf = LINE_BIT.data() + 128 - move_to;
    const auto addLines = [&lines, lineOf](const Board::PieceList& list) {
        for (int i = 0; i < list.count; ++i) lines |= lineOf[list.pieces[i]];
    };
    addLines(b.w_bishops);
    addLines(b.b_bishops);
    addLines(b.w_rooks);
    addLines(b.b_rooks);
    addLines(b.w_queens);
    addLines(b.b_queens);
    sliderLines = lines;
    if (lines & 1u) addSlider(move_to, 17, D::W_BISHOP);
    if (lines & 2u) addSlider(move_to, 15, D::W_BISHOP);
    if (lines & 4u) addSlider(move_to, -15, D::W_BISHOP);
    if (lines & 8u) addSlider(move_to, -17, D::W_BISHOP);
    if (lines & 16u) addSlider(move_to, 16, D::W_ROOK);
    if (lines & 32u) addSlider(move_to, -16, D::W_ROOK);
    if (lines & 64u) addSlider(move_to, 1, D::W_ROOK);
    if (lines & 128u) addSlider(move_to, -1, D::W_ROOK);
}

inline int See::exchange(const Board& b, int move, int captured) {
    const auto& sq = b.boardArray;
    // Swap list: scores[n] is the balance after the n-th capture, seen by the side that made it.
    scores[0] = piece_values[captured + 7];
    int onSquare = piece_values[Move::pieceMoving(move) + 7];
    addHidden(move_from);
    int side = -b.toMove;
    int w_next = 0;
    int b_next = 0;
    int n = 1;

    while (n < MAX_SCORES) {
        std::array<int, MAX_ATTACKERS + 1>& list = side == D::WHITE_TO_MOVE ? w_attackers : b_attackers;
        int& next = side == D::WHITE_TO_MOVE ? w_next : b_next;
        const int total = side == D::WHITE_TO_MOVE ? w_attackers_total : b_attackers_total;
        if (next == total) break;

        scores[n] = onSquare - scores[n - 1];
        ++n;

        // Least valuable remaining attacker; the earliest in the list wins a tie.
        int best = next;
        int bestValue = piece_values[sq[list[next]] + 7];
        for (int i = next + 1; i < total; ++i) {
            const int v = piece_values[sq[list[i]] + 7];
            if (v < bestValue) {
                bestValue = v;
                best = i;
            }
        }
        const int chosen = list[best];
        list[best] = list[next];
        list[next] = chosen;
        onSquare = bestValue;
        addHidden(chosen);
        ++next;

        side = -side;
    }

    // Either side may decline to recapture.
    for (int k = n - 1; k >= 1; --k) {
        if (-scores[k] < scores[k - 1]) scores[k - 1] = -scores[k];
    }
    return scores[0] * 100;
}

// Only the first occupied square on the ray counts. sliderCode is the white piece code; its
// negation matches the black piece.
void See::addSlider(int square, int step, int sliderCode) {
    const auto& sq = board->boardArray;
    square += step;
    while (D::onBoard(square) && sq[square] == D::EMPTY_SQUARE) square += step;
    if (!D::onBoard(square) || square == move_from) return;
    const int p = sq[square];
    if (p == D::W_QUEEN || p == sliderCode) addWhite(square);
    else if (p == D::B_QUEEN || p == -sliderCode) addBlack(square);
}

void See::addHidden(int square) {
    if ((sliderLines & LINE_BIT[square - move_to + 128]) == 0) return;
    const int kind = D::ATTACK_ARRAY[move_to - square + 128];
    if (kind < 1 || kind > 5) return;
    const int step = D::DELTA_ARRAY[square - move_to + 128];
    const auto& sq = board->boardArray;
    square += step;
    while (D::onBoard(square) && sq[square] == D::EMPTY_SQUARE) square += step;
    if (!D::onBoard(square) || square == move_from) return;
    const int p = sq[square];
    if (kind == D::ATTACK_KQR || kind == D::ATTACK_QR) {
        if (p == D::W_QUEEN || p == D::W_ROOK) addWhite(square);
        else if (p == D::B_ROOK || p == D::B_QUEEN) addBlack(square);
    } else {
        if (p == D::W_QUEEN || p == D::W_BISHOP) addWhite(square);
        else if (p == D::B_BISHOP || p == D::B_QUEEN) addBlack(square);
    }
}
