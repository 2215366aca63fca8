#pragma once

#include <array>
#include <cstdint>

class Board;
class EvalTable;
class PawnTable;

namespace evaluation_detail {

// A table written as a person reads a board: 64 values, rank 8 first, file a to h in each row.
// The result is indexed by the 0x88 square; the off-board half stays 0.
constexpr std::array<int, 128> fromBoard(const std::array<int, 64>& rows) {
    std::array<int, 128> table{};
    for (int i = 0; i < 64; ++i) {
        const int rank = 7 - i / 8;
        const int file = i % 8;
        table[rank * 16 + file] = rows[i];
    }
    return table;
}

// The same table seen from the other side of the board: rank r takes the values of rank 7 - r.
constexpr std::array<int, 128> flipRanks(const std::array<int, 128>& table) {
    std::array<int, 128> flipped{};
    for (int s = 0; s < 128; ++s)
        if ((s & 0x88) == 0) flipped[s] = table[s ^ 0x70];
    return flipped;
}

constexpr std::array<int, 128> filled(int value) {
    std::array<int, 128> table{};
    for (int s = 0; s < 128; ++s)
        if ((s & 0x88) == 0) table[s] = value;
    return table;
}

// Index of the lowest set bit of a byte; 8 for the empty byte.
constexpr std::array<int, 256> makeFirstBitToFile() {
    std::array<int, 256> table{};
    table[0] = 8;
    for (int m = 1; m < 256; ++m) {
        int f = 0;
        while (((m >> f) & 1) == 0) ++f;
        table[m] = f;
    }
    return table;
}

constexpr std::array<int, 80> makeKingAttackEval() {
    std::array<int, 80> table{};
    constexpr int low[10] = {0, 2, 3, 6, 12, 18, 25, 37, 50, 75};
    for (int i = 0; i < 10; ++i) table[i] = low[i];
    for (int i = 10; i <= 30; ++i) table[i] = 100 + 25 * (i - 10);
    for (int i = 31; i < 80; ++i) table[i] = 600;
    return table;
}

}  // namespace evaluation_detail

// The static evaluation. Every term is computed from White's view; evaluate() returns the side to
// move's view. An object holds one working state (attack maps, pawn file summaries, passers,
// promotion distances, game phase), overwritten by every evaluate() or printEval() call on it, and
// the evaluation and pawn tables it was built over. Each search thread owns one; two objects never
// share a working state, so evaluations on different threads cannot overlap.
//
// Attack map entry (WB for White, BB for Black, one per 0x88 square): bits 0-2 count the markings,
// bit 3 a pawn, bit 4 a knight or bishop, bit 5 a rook, bit 6 a queen; a king sets every bit from
// bit 7 up, so an entry that includes a king is negative. 0 means the side does not attack it.
//
// Pawn file summary (w_pawnPos / b_pawnPos, entry file + 1, entries 0 and 9 always 0): 0 for a
// file without pawns of that side, otherwise the rank of the rearmost pawn in the low 16 bits and
// of the most advanced one in the high 16 bits ("rearmost" seen from the side's own first rank).
class Evaluation {
public:
    // Index: piece code + 7.
    static constexpr std::array<int, 14> PIECE_VALUE_ARRAY_ABS = {0,     100, 325, 325, 500, 975, 32000,
                                                                  0,     32000, 975, 500, 325, 325, 100};

    static constexpr int PAWN_ATTACK_BIT = 8;
    static constexpr int MINOR_ATTACK_BIT = 16;
    static constexpr int ROOK_ATTACK_BIT = 32;
    static constexpr int QUEEN_ATTACK_BIT = 64;
    static constexpr int KING_ATTACK_MASK = static_cast<int>(0xFFFFFF80u);  // -128
    // What a single king marking leaves on an empty entry: guarded by the king alone.
    static constexpr int KING_ALONE = static_cast<int>(0xFFFFFF81u);  // -127

    static constexpr int PAWN_VALUE = 100;
    static constexpr int PAWN_VALUE_ENDING = 120;
    static constexpr int KNIGHT_VALUE = 325;
    static constexpr int BISHOP_VALUE = 325;
    static constexpr int ROOK_VALUE = 500;
    static constexpr int QUEEN_VALUE = 975;

    static constexpr int PHASE_OPENING = 0;
    static constexpr int PHASE_MIDDLE = 43;
    static constexpr int PHASE_ENDING = 171;
    static constexpr int PHASE_PAWN_ENDING = 256;

    // ---- Piece-square tables (White written out; Black derived by reversing the ranks) ----

    static constexpr std::array<int, 128> W_PAWN_POS = evaluation_detail::fromBoard({
        -15, -5, 0, 5,  5,  0, -5, -15,  //
        -15, -5, 0, 5,  5,  0, -5, -15,  //
        -15, -5, 0, 5,  5,  0, -5, -15,  //
        -15, -5, 0, 15, 15, 0, -5, -15,  //
        -15, -5, 0, 25, 25, 0, -5, -15,  //
        -15, -5, 0, 15, 15, 0, -5, -15,  //
        -15, -5, 0, 5,  5,  0, -5, -15,  //
        -15, -5, 0, 5,  5,  0, -5, -15,  //
    });
    static constexpr std::array<int, 128> B_PAWN_POS = evaluation_detail::flipRanks(W_PAWN_POS);
    static constexpr std::array<int, 128> W_PAWN_POS_ENDING = evaluation_detail::filled(0);
    static constexpr std::array<int, 128> B_PAWN_POS_ENDING = evaluation_detail::flipRanks(W_PAWN_POS_ENDING);

    static constexpr std::array<int, 128> W_KNIGHT_POS = evaluation_detail::fromBoard({
        -135, -25, -15, -10, -10, -15, -25, -135,  //
        -20,  -10, 0,   5,   5,   0,   -10, -20,   //
        -5,   5,   15,  20,  20,  15,  5,   -5,    //
        -5,   5,   15,  20,  20,  15,  5,   -5,    //
        -10,  0,   10,  15,  15,  10,  0,   -10,   //
        -20,  -10, 0,   5,   5,   0,   -10, -20,   //
        -35,  -25, -15, -10, -10, -15, -25, -35,   //
        -50,  -40, -30, -25, -25, -30, -40, -50,   //
    });
    static constexpr std::array<int, 128> B_KNIGHT_POS = evaluation_detail::flipRanks(W_KNIGHT_POS);
    static constexpr std::array<int, 128> KNIGHT_POS_ENDING = evaluation_detail::fromBoard({
        -10, -5, -5, -5, -5, -5, -5, -10,  //
        -5,  0,  0,  0,  0,  0,  0,  -5,   //
        -5,  0,  5,  5,  5,  5,  0,  -5,   //
        -5,  0,  5,  10, 10, 5,  0,  -5,   //
        -5,  0,  5,  10, 10, 5,  0,  -5,   //
        -5,  0,  5,  5,  5,  5,  0,  -5,   //
        -5,  0,  0,  0,  0,  0,  0,  -5,   //
        -10, -5, -5, -5, -5, -5, -5, -10,  //
    });

    static constexpr std::array<int, 128> W_BISHOP_POS = evaluation_detail::fromBoard({
        -8,  -8,  -6,  -4,  -4,  -6,  -8,  -8,   //
        -5,  0,   -2,  0,   0,   -2,  0,   -5,   //
        -6,  -2,  4,   2,   2,   4,   -2,  -6,   //
        -4,  0,   2,   10,  10,  2,   0,   -4,   //
        -4,  0,   2,   10,  10,  2,   0,   -4,   //
        -6,  -2,  4,   2,   2,   4,   -2,  -6,   //
        -5,  0,   -5,  0,   0,   -5,  0,   -5,   //
        -20, -15, -15, -13, -13, -15, -15, -20,  //
    });
    static constexpr std::array<int, 128> B_BISHOP_POS = evaluation_detail::flipRanks(W_BISHOP_POS);
    static constexpr std::array<int, 128> BISHOP_POS_ENDING = evaluation_detail::fromBoard({
        -18, -12, -9, -6, -6, -9, -12, -18,  //
        -12, -6,  -3, 0,  0,  -3, -6,  -12,  //
        -9,  -3,  0,  3,  3,  0,  -3,  -9,   //
        -6,  0,   3,  6,  6,  3,  0,   -6,   //
        -6,  0,   3,  6,  6,  3,  0,   -6,   //
        -9,  -3,  0,  3,  3,  0,  -3,  -9,   //
        -12, -6,  -3, 0,  0,  -3, -6,  -12,  //
        -18, -12, -9, -6, -6, -9, -12, -18,  //
    });

    static constexpr std::array<int, 128> W_ROOK_POS = evaluation_detail::fromBoard({
        -6, -3, 0, 3, 3, 0, -3, -6,  //
        -6, -3, 0, 3, 3, 0, -3, -6,  //
        -6, -3, 0, 3, 3, 0, -3, -6,  //
        -6, -3, 0, 3, 3, 0, -3, -6,  //
        -6, -3, 0, 3, 3, 0, -3, -6,  //
        -6, -3, 0, 3, 3, 0, -3, -6,  //
        -6, -3, 0, 3, 3, 0, -3, -6,  //
        -6, -3, 0, 3, 3, 0, -3, -6,  //
    });
    static constexpr std::array<int, 128> B_ROOK_POS = evaluation_detail::flipRanks(W_ROOK_POS);
    static constexpr std::array<int, 128> ROOK_POS_ENDING = evaluation_detail::filled(0);

    static constexpr std::array<int, 128> W_QUEEN_POS = evaluation_detail::fromBoard({
        0,   0,   0,   0,   0,   0,   0,   0,    //
        0,   0,   0,   0,   0,   0,   0,   0,    //
        0,   0,   0,   0,   0,   0,   0,   0,    //
        0,   0,   0,   0,   0,   0,   0,   0,    //
        0,   0,   0,   0,   0,   0,   0,   0,    //
        0,   0,   0,   0,   0,   0,   0,   0,    //
        0,   0,   0,   0,   0,   0,   0,   0,    //
        -10, -10, -10, -10, -10, -10, -10, -10,  //
    });
    static constexpr std::array<int, 128> B_QUEEN_POS = evaluation_detail::flipRanks(W_QUEEN_POS);
    static constexpr std::array<int, 128> QUEEN_POS_ENDING = evaluation_detail::fromBoard({
        -24, -16, -12, -8, -8, -12, -16, -24,  //
        -16, -8,  -4,  0,  0,  -4,  -8,  -16,  //
        -12, -4,  0,   4,  4,  0,   -4,  -12,  //
        -8,  0,   4,   8,  8,  4,   0,   -8,   //
        -8,  0,   4,   8,  8,  4,   0,   -8,   //
        -12, -4,  0,   4,  4,  0,   -4,  -12,  //
        -16, -8,  -4,  0,  0,  -4,  -8,  -16,  //
        -24, -16, -12, -8, -8, -12, -16, -24,  //
    });

    static constexpr std::array<int, 128> W_KING_POS = evaluation_detail::fromBoard({
        -50, -50, -50, -50, -50, -50, -50, -50,  //
        -50, -50, -50, -50, -50, -50, -50, -50,  //
        -40, -50, -50, -50, -50, -50, -50, -40,  //
        -30, -40, -40, -40, -40, -40, -40, -30,  //
        -15, -25, -40, -40, -40, -40, -25, -15,  //
        -10, -20, -20, -25, -25, -20, -20, -10,  //
        10,  15,  0,   0,   0,   0,   15,  10,   //
        10,  20,  0,   0,   0,   0,   20,  10,   //
    });
    static constexpr std::array<int, 128> B_KING_POS = evaluation_detail::flipRanks(W_KING_POS);
    static constexpr std::array<int, 128> KING_POS_ENDING = evaluation_detail::fromBoard({
        -20, -15, -10, -10, -10, -10, -15, -20,  //
        -15, -5,  0,   0,   0,   0,   -5,  -15,  //
        -10, 0,   5,   5,   5,   5,   0,   -10,  //
        -10, 0,   5,   10,  10,  5,   0,   -10,  //
        -10, 0,   5,   10,  10,  5,   0,   -10,  //
        -10, 0,   5,   5,   5,   5,   0,   -10,  //
        -15, -5,  0,   0,   0,   0,   -5,  -15,  //
        -20, -15, -10, -10, -10, -10, -15, -20,  //
    });

    // A knight here earns the value once for each own pawn standing diagonally behind it.
    static constexpr std::array<int, 128> W_KNIGHT_OUTPOST = evaluation_detail::fromBoard({
        0, 0, 0, 0,  0,  0, 0, 0,  //
        0, 0, 0, 0,  0,  0, 0, 0,  //
        0, 0, 4, 5,  5,  4, 0, 0,  //
        0, 2, 5, 10, 10, 5, 2, 0,  //
        0, 2, 5, 10, 10, 5, 2, 0,  //
        0, 0, 0, 0,  0,  0, 0, 0,  //
        0, 0, 0, 0,  0,  0, 0, 0,  //
        0, 0, 0, 0,  0,  0, 0, 0,  //
    });
    static constexpr std::array<int, 128> B_KNIGHT_OUTPOST = evaluation_detail::flipRanks(W_KNIGHT_OUTPOST);

    // ---- Pawn and king-safety tables ----

    // By the pawn's distance from its own first rank.
    static constexpr std::array<int, 8> PASSED_RANK_BONUS = {0, 10, 20, 40, 60, 120, 150, 0};
    static constexpr std::array<int, 8> FILE_TO_BIT_MASK = {1, 2, 4, 8, 16, 32, 64, 128};
    static constexpr std::array<int, 256> FIRST_BIT_TO_FILE_MASK = evaluation_detail::makeFirstBitToFile();

    // By king distance between the piece and the enemy king.
    static constexpr std::array<int, 8> TROPISM_KNIGHT = {0, 3, 3, 2, 1, 0, 0, 0};
    static constexpr std::array<int, 8> TROPISM_BISHOP = {0, 2, 2, 1, 0, 0, 0, 0};
    static constexpr std::array<int, 8> TROPISM_ROOK = {0, 3, 2, 1, 0, 0, 0, 0};
    static constexpr std::array<int, 8> TROPISM_QUEEN = {0, 4, 3, 2, 1, 0, 0, 0};

    // Extra attack units by the set of attacker kinds near the king: bit 0 pawn, bit 1 minor,
    // bit 2 rook, bit 3 queen, bit 4 king.
    static constexpr std::array<std::int8_t, 32> KING_ATTACK_PATTERN = {
        0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 2, 2, 2, 3, 3, 3, 0, 0, 0, 0, 1, 1, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3};
    // Attack units to penalty; at most 22 units occur.
    static constexpr std::array<int, 80> KING_ATTACK_EVAL = evaluation_detail::makeKingAttackEval();

    // The tables this object's evaluate() probes and fills; they must outlive it.
    Evaluation(EvalTable& evals, PawnTable& pawns) : evalTable(evals), pawnTable(pawns) {}

    // ---- Working state (this position's after evaluate() or printEval() computed it) ----

    // Aligned so that the clear at every evaluation is whole vector stores.
    alignas(64) std::array<int, 128> WB{};
    alignas(64) std::array<int, 128> BB{};
    std::array<int, 10> w_pawnPos{};
    std::array<int, 10> b_pawnPos{};
    // Bit set of files holding a passed pawn: bit f white, bit 16 + f black.
    int passers = 0;
    int w_bestPromDist = 100;
    int b_bestPromDist = 100;
    int gamePhase = 0;

    // ---- Entry points ----

    int evaluate(const Board& board);
    int printEval(const Board& board);
    static int getGamePhase(const Board& board);
    static bool drawByMaterial(const Board& board, int side);
    // Reads gamePhase: called after an evaluation of the same board set it.
    int drawProbability(const Board& board, int eval) const;

    // ---- Terms (each good for the side it names; they read and write the working state) ----

    static int w_trapped(const Board& board);
    static int b_trapped(const Board& board);
    int w_pawnEval(const Board& board);
    int b_pawnEval(const Board& board);
    int evaluatePassers(const Board& board);

    int gen_attack_wknight(const Board& board, int sq);
    int gen_attack_bknight(const Board& board, int sq);
    int gen_attack_wbishop(const Board& board, int sq);
    int gen_attack_bbishop(const Board& board, int sq);
    int gen_attack_wrook(const Board& board, int sq);
    int gen_attack_brook(const Board& board, int sq);
    int gen_attack_wqueen(const Board& board, int sq);
    int gen_attack_bqueen(const Board& board, int sq);
    void gen_attack_wking(const Board& board, int sq);
    void gen_attack_bking(const Board& board, int sq);

    int w_kingAttacked(const Board& board) const;
    int b_kingAttacked(const Board& board) const;
    int w_kingDefense(const Board& board) const;
    int b_kingDefense(const Board& board) const;
    int w_hungPiece(const Board& board) const;
    int b_hungPiece(const Board& board) const;

private:
    // One side's terms of one evaluation.
    struct SideTerms {
        int material = 0;
        int position = 0;
        int trapped = 0;
        int mobility = 0;
        int pawns = 0;
        int kingAttack = 0;
        int kingDefense = 0;
        int tropism = 0;
    };
    // Every term of one evaluation, white and black side by side; evaluate sums it, printEval
    // prints it. Lives on the caller's stack.
    struct Terms {
        SideTerms w;
        SideTerms b;
        int passed = 0;
        int hung = 0;
        int tempo = 0;
        int total() const;
    };

    // The two halves of drawProbability: the first depends on the pieces alone, the second on
    // the fifty-move counter, which the position key does not carry.
    int scaleForMaterial(const Board& board, int eval) const;
    static int scaleForFifty(const Board& board, int eval);

    // Fills the working state and the terms; the pawn table is used only when asked.
    void computeTerms(const Board& board, bool usePawnHash, Terms& terms);

    // ---- One colour's halves: C is 1 for White, -1 for Black (defined in Evaluation.cpp) ----

    template <int C>
    std::array<int, 128>& attacks() { return C == 1 ? WB : BB; }
    template <int C>
    const std::array<int, 128>& attacks() const { return C == 1 ? WB : BB; }
    template <int C>
    std::array<int, 10>& pawnFiles() { return C == 1 ? w_pawnPos : b_pawnPos; }
    template <int C>
    const std::array<int, 10>& pawnFiles() const { return C == 1 ? w_pawnPos : b_pawnPos; }

    // The pawn pass of the driver; true when one of the pawns stands on its own second rank.
    template <int C>
    bool pawnTerms(const Board& board, SideTerms& side, int pawnValue, bool opening);
    // Knights, bishops, rooks or queens (Piece is the white code); `seventhCounts` tells whether
    // the enemy king or a pawn is still held on the seventh rank from this side.
    template <int C, int Piece>
    void pieceTerms(const Board& board, SideTerms& side, bool opening, bool seventhCounts);
    template <int C>
    void kingTerms(const Board& board, SideTerms& side, bool opening);
    template <int C>
    int pawnEval(const Board& board);
    template <int C>
    int passerScore(const Board& board);
    template <int C>
    int kingAttacked(const Board& board) const;
    template <int C>
    int kingDefense(const Board& board) const;
    template <int C>
    int hungPiece(const Board& board) const;

    EvalTable& evalTable;
    PawnTable& pawnTable;
};

// The tables as a person reads them, pinned on known squares (a1 = 0, h8 = 119).
static_assert(Evaluation::W_KNIGHT_POS[1] == -40 && Evaluation::W_KNIGHT_POS[112] == -135);
static_assert(Evaluation::B_KNIGHT_POS[113] == -40 && Evaluation::B_KNIGHT_POS[0] == -135);
static_assert(Evaluation::W_PAWN_POS[51] == 25 && Evaluation::B_PAWN_POS[67] == 25);
static_assert(Evaluation::W_PAWN_POS[19] == 5 && Evaluation::B_PAWN_POS[99] == 5);
static_assert(Evaluation::W_BISHOP_POS[2] == -15 && Evaluation::B_BISHOP_POS[117] == -15);
static_assert(Evaluation::W_BISHOP_POS[18] == -5 && Evaluation::B_BISHOP_POS[98] == -5);
static_assert(Evaluation::W_KING_POS[6] == 20 && Evaluation::B_KING_POS[118] == 20);
static_assert(Evaluation::W_KING_POS[80] == -40 && Evaluation::B_KING_POS[32] == -40);
static_assert(Evaluation::W_QUEEN_POS[3] == -10 && Evaluation::B_QUEEN_POS[115] == -10);
static_assert(Evaluation::B_QUEEN_POS[3] == 0);
static_assert(Evaluation::W_ROOK_POS[0] == -6 && Evaluation::B_ROOK_POS[119] == -6);
static_assert(Evaluation::W_KNIGHT_OUTPOST[67] == 10 && Evaluation::W_KNIGHT_OUTPOST[82] == 4);
static_assert(Evaluation::B_KNIGHT_OUTPOST[51] == 10 && Evaluation::B_KNIGHT_OUTPOST[34] == 4);
static_assert(Evaluation::W_KNIGHT_OUTPOST[35] == 0 && Evaluation::B_KNIGHT_OUTPOST[83] == 0);
static_assert(Evaluation::KING_POS_ENDING[0] == -20 && Evaluation::KING_POS_ENDING[67] == 10);
static_assert(Evaluation::QUEEN_POS_ENDING[119] == -24 && Evaluation::BISHOP_POS_ENDING[52] == 6);
static_assert(Evaluation::KNIGHT_POS_ENDING[8] == 0 && Evaluation::W_KNIGHT_POS[8] == 0);
static_assert(Evaluation::FIRST_BIT_TO_FILE_MASK[0] == 8 && Evaluation::FIRST_BIT_TO_FILE_MASK[128] == 7);
static_assert(Evaluation::FIRST_BIT_TO_FILE_MASK[12] == 2 && Evaluation::FIRST_BIT_TO_FILE_MASK[255] == 0);
static_assert(Evaluation::KING_ATTACK_EVAL[9] == 75 && Evaluation::KING_ATTACK_EVAL[10] == 100);
static_assert(Evaluation::KING_ATTACK_EVAL[22] == 400 && Evaluation::KING_ATTACK_EVAL[30] == 600);
static_assert(Evaluation::KING_ATTACK_EVAL[31] == 600 && Evaluation::KING_ATTACK_EVAL[79] == 600);
static_assert(Evaluation::KING_ATTACK_MASK == -128 && Evaluation::KING_ALONE == -127);
