#include "board/Evaluation.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <utility>

#include "board/Board.h"
#include "def/Definitions.h"
#include "transtable/EvalTable.h"
#include "transtable/PawnTable.h"

namespace {

using D = Definitions;

// Must match the initial values of the two promotion distances. A stored distance is smaller than
// a king distance, which is at most 7, so 100 can't be confused with a real one.
constexpr int NO_PROMOTION = 100;
constexpr int PASSED_RACE_BONUS = 600;
constexpr int BISHOP_PAIR_BONUS = 50;
constexpr int ROOK_OPEN_FILE = 20;
constexpr int ROOK_HALF_OPEN_FILE = 15;
constexpr int ROOK_SEVENTH = 20;
constexpr int QUEEN_SEVENTH = 10;
constexpr int ATTACKS_HEAVY_PIECE = 20;

// Bit 3 is set when a step leaves the side of the board and bit 7 when it leaves the top or
// bottom. For example h1 + 1 = 8 has bit 3 set, and a1 - 33 = -33 has bit 7 set in two's
// complement, so small negative results are rejected too.
constexpr bool onBoard(int square) { return (square & 0x88) == 0; }
// Squares here are always on the board, so never negative.
constexpr int rankOf(int square) { return square >> 4; }
constexpr int fileOf(int square) { return square & 15; }
constexpr int absolute(int v) { return v < 0 ? -v : v; }
// Unpacks a pawn summary: the low half is the rank of the rearmost pawn, the high half that of the
// most advanced one. Both are seen from the pawn's own side, so for Black the low half is the
// larger rank.
constexpr int low(int summary) { return summary & 0xFFFF; }
constexpr int high(int summary) { return summary >> 16; }

// King distance by the difference of two on-board squares (index a - b + 128): on the 0x88 board
// a difference fixes both the rank and the file distance.
constexpr std::array<int, 257> makeDistanceByDifference() {
    // Differences that no two on-board squares can form stay 0. They are never looked up as long
    // as both operands are real squares.
    std::array<int, 257> table{};
    // Many pairs share a difference and write the same entry, always with the same value. Built as
    // a constant expression, so the double loop costs nothing at run time.
    for (int a = 0; a < 128; ++a)
        for (int b = 0; b < 128; ++b)
            if (onBoard(a) && onBoard(b)) table[a - b + 128] = Board::distance(a, b);
    return table;
}
constexpr std::array<int, 257> DISTANCE_BY_DIFFERENCE = makeDistanceByDifference();

// A tropism table read by square difference instead of distance.
constexpr std::array<int, 257> byDifference(const std::array<int, 8>& byDistance) {
    std::array<int, 257> table{};
    // The distance is 0 to 7 on an 8 by 8 board, which is why eight entries by distance are
    // enough.
    for (int i = 0; i < 257; ++i) table[i] = byDistance[DISTANCE_BY_DIFFERENCE[i]];
    return table;
}
// Read with piece square minus enemy king square plus 128. A knight on e5 (68) against a king on
// e8 (116) reads index 80, the entry for distance 3.
constexpr std::array<int, 257> TROPISM_KNIGHT_BY_DIFFERENCE = byDifference(Evaluation::TROPISM_KNIGHT);
constexpr std::array<int, 257> TROPISM_BISHOP_BY_DIFFERENCE = byDifference(Evaluation::TROPISM_BISHOP);
constexpr std::array<int, 257> TROPISM_ROOK_BY_DIFFERENCE = byDifference(Evaluation::TROPISM_ROOK);
constexpr std::array<int, 257> TROPISM_QUEEN_BY_DIFFERENCE = byDifference(Evaluation::TROPISM_QUEEN);
// Stops the build if the indexing or Board::distance changes meaning. The cases are opposite
// corners, two squares on one rank, h1 to a2 (a numeric difference of only 9 but seven files
// apart) and a square with itself.
static_assert(DISTANCE_BY_DIFFERENCE[0 - 119 + 128] == 7 && DISTANCE_BY_DIFFERENCE[6 - 4 + 128] == 2 &&
              DISTANCE_BY_DIFFERENCE[7 - 16 + 128] == 7 && DISTANCE_BY_DIFFERENCE[128] == 0);

// The on-board squares one step of a piece away from each square, in the order of its deltas:
// the walks over them need no board-edge test.
struct StepTargets {
    std::int8_t count = 0;
    std::array<std::int8_t, 8> squares{};
    // The index of each target's delta in the piece's delta table.
    std::array<std::int8_t, 8> deltaIndex{};
};
constexpr std::array<StepTargets, 128> makeStepTargets(const std::array<int, 8>& deltas) {
    std::array<StepTargets, 128> table{};
    for (int sq = 0; sq < 128; ++sq) {
        if (!onBoard(sq)) continue;
        StepTargets& entry = table[sq];
        for (int i = 0; i < 8; ++i) {
            const int t = sq + deltas[i];
            if (t < 0 || t >= 128 || !onBoard(t)) continue;
            entry.squares[entry.count] = static_cast<std::int8_t>(t);
            entry.deltaIndex[entry.count] = static_cast<std::int8_t>(i);
            ++entry.count;
        }
    }
    return table;
}
constexpr std::array<StepTargets, 128> KNIGHT_TARGETS = makeStepTargets(D::knight_delta);
constexpr std::array<StepTargets, 128> KING_TARGETS = makeStepTargets(D::king_delta);
static_assert(KNIGHT_TARGETS[0].count == 2 && KNIGHT_TARGETS[0].squares[0] == 18 && KNIGHT_TARGETS[0].squares[1] == 33);
static_assert(KNIGHT_TARGETS[0x33].count == 8 && KING_TARGETS[0x77].count == 3 && KING_TARGETS[0x44].count == 8);
static_assert(KING_TARGETS[0x07].squares[0] == 0x16 && KING_TARGETS[0x07].deltaIndex[0] == 2);

// Clears eight ints starting on a 32-byte boundary in two 16-byte stores where the machine has
// them (the compiler's own clear of so few bytes stores eight bytes at a time).
#if defined(__GNUC__)
typedef int FourInts __attribute__((vector_size(16), may_alias));
inline void clearEight(int* at) {
    FourInts* const v = reinterpret_cast<FourInts*>(at);
    v[0] = FourInts{};
    v[1] = FourInts{};
}
#else
inline void clearEight(int* at) { std::fill_n(at, 8, 0); }
#endif

// The marking rules. Done in unsigned so that the counter bits can never overflow a signed int.
inline int markPawn(int x) {
    return static_cast<int>((static_cast<unsigned>(x) + 1u) | static_cast<unsigned>(Evaluation::PAWN_ATTACK_BIT));
}
// Setting the flag with OR lets a second attacker of the same kind raise the count without
// disturbing the flag. Adding the flag instead would carry into the next bit.
inline int markWith(int x, int bits) {
    return static_cast<int>((static_cast<unsigned>(x) | static_cast<unsigned>(bits)) + 1u);
}

// Colour-generic helpers. C is 1 for White, -1 for Black: own pieces have codes of sign C, and
// squares and ranks are written from White's side and reflected over the middle rank for Black.
template <int C>
constexpr int relativeRank(int rank) { return C == 1 ? rank : 7 - rank; }
template <int C>
constexpr int relativeSquare(int square) { return C == 1 ? square : square ^ 0x70; }
// Rank a lies further up the board than rank b, seen from C's side.
template <int C>
constexpr bool ahead(int a, int b) { return C == 1 ? a > b : a < b; }

template <int C, int Piece>
const Board::PieceList& listOf(const Board& board) {
    if constexpr (Piece == D::W_PAWN) return C == 1 ? board.w_pawns : board.b_pawns;
    else if constexpr (Piece == D::W_KNIGHT) return C == 1 ? board.w_knights : board.b_knights;
    else if constexpr (Piece == D::W_BISHOP) return C == 1 ? board.w_bishops : board.b_bishops;
    else if constexpr (Piece == D::W_ROOK) return C == 1 ? board.w_rooks : board.b_rooks;
    else if constexpr (Piece == D::W_QUEEN) return C == 1 ? board.w_queens : board.b_queens;
    else return C == 1 ? board.w_king : board.b_king;
}
template <int C>
int kingOf(const Board& board) { return listOf<C, D::W_KING>(board).pieces[0]; }

// White-side squares.
constexpr int A1 = 0, B1 = 1, C1 = 2, D1 = 3, E1 = 4, F1 = 5, G1 = 6, H1 = 7;
constexpr int A2 = 16, B2 = 17, C2 = 18, D2 = 19, E2 = 20, F2 = 21, G2 = 22, H2 = 23;
constexpr int D3 = 35, E3 = 36;
constexpr int G5 = 70, B5 = 65;
constexpr int A6 = 80, B6 = 81, C6 = 82, F6 = 85, G6 = 86, H6 = 87;
constexpr int A7 = 96, B7 = 97, C7 = 98, F7 = 101, G7 = 102, H7 = 103;
constexpr int A8 = 112, B8 = 113, G8 = 118, H8 = 119;

// 5 on the piece's own first rank up to 40 on the far rank.
template <int C>
int safetyBase(int sq) { return 5 * (relativeRank<C>(rankOf(sq)) + 1); }

// Empty squares reached count one point, and safe ones two more. A piece with no safe square loses
// the whole base, and with one safe square half of it. With base 25, three squares and one of them
// safe, the result is 3 + 2 - 12 = -7; with none safe it is 3 - 25 = -22.
inline int mobilityScore(int count, int safe, int bonus, int base) {
    int score = count + 2 * safe + bonus;
    if (safe == 0)
        score -= base;
    else if (safe == 1)
        score -= base / 2;
    return score;
}

// The mobility generators mark `own`, the side's map, and test safety against `enemy`.
template <int C>
int knightMobility(const Board& board, int sq, std::array<int, 128>& own, const std::array<int, 128>& enemy) {
    int count = 0;
    int safe = 0;
    const StepTargets& targets = KNIGHT_TARGETS[sq];
    for (int i = 0; i < targets.count; ++i) {
        const int t = targets.squares[i];
        own[t] = markWith(own[t], Evaluation::MINOR_ATTACK_BIT);
        // Counted without a branch: whether a square is free is anyone's guess.
        const int empty = board.boardArray[t] == D::EMPTY_SQUARE;
        count += empty;
        safe += empty & ((enemy[t] & Evaluation::PAWN_ATTACK_BIT) == 0);
    }
    return mobilityScore(count, safe, 0, safetyBase<C>(sq));
}

// Kind: 0 bishop, 1 rook, 2 queen. The directions are written out one by one, each with its
// step a constant.
template <int C, int Kind>
int sliderMobility(const Board& board, int sq, std::array<int, 128>& own, const std::array<int, 128>& enemy) {
    constexpr const std::array<int, 8>& deltas = Kind == 0 ? D::bishop_delta : Kind == 1 ? D::rook_delta : D::queen_delta;
    constexpr int directions = Kind == 2 ? 8 : 4;
    constexpr int flag = Kind == 0   ? Evaluation::MINOR_ATTACK_BIT
                         : Kind == 1 ? Evaluation::ROOK_ATTACK_BIT
                                     : Evaluation::QUEEN_ATTACK_BIT;
    // Squares where an enemy of this kind of attacker makes a square unsafe.
    constexpr int unsafe = Kind == 0   ? Evaluation::PAWN_ATTACK_BIT
                           : Kind == 1 ? Evaluation::PAWN_ATTACK_BIT | Evaluation::MINOR_ATTACK_BIT
                                       : Evaluation::PAWN_ATTACK_BIT | Evaluation::MINOR_ATTACK_BIT |
                                             Evaluation::ROOK_ATTACK_BIT;
    constexpr int queen = C * D::W_QUEEN;
    constexpr int rook = C * D::W_ROOK;
    constexpr int bishop = C * D::W_BISHOP;
    int count = 0;
    int safe = 0;
    int bonus = 0;
    const auto direction = [&]<int I>() {
        constexpr int delta = deltas[I];
        int t = sq + delta;
        while (onBoard(t) && board.boardArray[t] == D::EMPTY_SQUARE) {
            own[t] = markWith(own[t], flag);
            ++count;
            if ((enemy[t] & unsafe) == 0) ++safe;
            t += delta;
        }
        if (!onBoard(t)) return;
        own[t] = markWith(own[t], flag);
        const int piece = board.boardArray[t];
        bool xray = false;
        if constexpr (Kind == 0)
            xray = piece == queen;
        else if constexpr (Kind == 1)
            xray = piece == rook || piece == queen;
        else
            xray = piece == queen || piece == (I >= 4 ? rook : bishop);
        if (xray) {
            // Behind a friendly piece that moves the same way: marked, but neither counted nor tested.
            t += delta;
            while (onBoard(t) && board.boardArray[t] == D::EMPTY_SQUARE) {
                own[t] = markWith(own[t], flag);
                t += delta;
            }
        } else if (Kind == 0 && (piece == -rook || piece == -queen)) {
            bonus += ATTACKS_HEAVY_PIECE;
        } else if (Kind == 1 && piece == -queen) {
            bonus += ATTACKS_HEAVY_PIECE;
        }
    };
    [&]<int... I>(std::integer_sequence<int, I...>) {
        (direction.template operator()<I>(), ...);
    }(std::make_integer_sequence<int, directions>{});
    return mobilityScore(count, safe, bonus, safetyBase<C>(sq));
}

void kingMarks(int sq, std::array<int, 128>& own) {
    const StepTargets& targets = KING_TARGETS[sq];
    for (int i = 0; i < targets.count; ++i) {
        const int t = targets.squares[i];
        own[t] = markWith(own[t], Evaluation::KING_ATTACK_MASK);
    }
}

// The trapped patterns for one colour. Squares are written from White's side; for Black every
// square is reflected over the middle rank and every piece code changes sign, so the two sides
// score colour-mirrored positions alike.
template <int C>
int trapped(const Board& board) {
    const auto at = [&board](int square) { return board.boardArray[relativeSquare<C>(square)]; };
    const int knight = C * D::W_KNIGHT;
    const int bishop = C * D::W_BISHOP;
    const int rook = C * D::W_ROOK;
    const int king = C * D::W_KING;
    const int pawn = C * D::W_PAWN;
    const int enemyPawn = -pawn;

    int score = 0;
    // Knights caught in an enemy corner.
    if (at(A7) == knight && at(B7) == enemyPawn && at(C6) == enemyPawn) score -= 100;
    if (at(H7) == knight && at(G7) == enemyPawn && at(F6) == enemyPawn) score -= 100;
    if (at(A8) == knight && (at(A7) == enemyPawn || at(C7) == enemyPawn)) score -= 50;
    if (at(H8) == knight && (at(H7) == enemyPawn || at(F7) == enemyPawn)) score -= 50;
    // Bishops shut in behind an enemy pawn chain.
    if (at(A7) == bishop && at(B6) == enemyPawn) score -= at(C7) == enemyPawn ? 150 : 100;
    if (at(B8) == bishop && at(C7) == enemyPawn) score -= at(B6) == enemyPawn ? 150 : 100;
    if (at(H7) == bishop && at(G6) == enemyPawn) score -= at(F7) == enemyPawn ? 150 : 100;
    if (at(G8) == bishop && at(F7) == enemyPawn) score -= at(G6) == enemyPawn ? 150 : 100;
    if (at(A6) == bishop && at(B5) == enemyPawn) score -= 100;
    if (at(H6) == bishop && at(G5) == enemyPawn) score -= 100;
    // A rook boxed in by its own uncastled king; counted once however many rooks match.
    if ((at(G1) == rook || at(G2) == rook || at(H1) == rook || at(H2) == rook) && (at(G1) == king || at(F1) == king))
        score -= 50;
    if ((at(A1) == rook || at(A2) == rook || at(B1) == rook || at(B2) == rook) && (at(C1) == king || at(B1) == king))
        score -= 50;
    // Blocked centre pawns, worse with the bishop still at home behind them.
    if (at(D2) == pawn && at(D3) != D::EMPTY_SQUARE) score -= at(C1) == bishop ? 50 : 20;
    if (at(E2) == pawn && at(E3) != D::EMPTY_SQUARE) score -= at(F1) == bishop ? 50 : 20;
    return score;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Phase and draws

int Evaluation::getGamePhase(const Board& board) {
    // Minor pieces weigh 1, rooks 2 and queens 4, so the starting position gives 8 + 8 + 8 = 24.
    // Pawns are not counted.
    const int n = board.w_knights.count + board.b_knights.count + board.w_bishops.count + board.b_bishops.count +
                  2 * (board.w_rooks.count + board.b_rooks.count) + 4 * (board.w_queens.count + board.b_queens.count);
    // Trading three minor pieces leaves 21, still the opening, while losing one queen leaves 20
    // and moves on. Other code compares phases with < and >, so the constants must rise from
    // opening to pawn ending.
    if (n >= 21) return PHASE_OPENING;
    if (n >= 9) return PHASE_MIDDLE;
    if (n >= 1) return PHASE_ENDING;
    return PHASE_PAWN_ENDING;
}

namespace {

// A side that cannot mate with what it has: no pawns or heavy pieces, at most one bishop or at
// most two knights, never a bishop together with a knight.
bool cannotWin(const Board::PieceList& pawns, const Board::PieceList& knights, const Board::PieceList& bishops,
               const Board::PieceList& rooks, const Board::PieceList& queens) {
    // A single pawn, rook or queen is enough to keep winning chances. A bare king passes every
    // test here and so counts as unable to win.
    if (pawns.count != 0 || rooks.count != 0 || queens.count != 0) return false;
    if (bishops.count > 1 || knights.count > 2) return false;
    return !(bishops.count >= 1 && knights.count >= 1);
}

}  // namespace

// Side 1 asks whether White is unable to win, -1 asks the same for Black, and any other value asks
// whether both are.
bool Evaluation::drawByMaterial(const Board& board, int side) {
    const bool white = cannotWin(board.w_pawns, board.w_knights, board.w_bishops, board.w_rooks, board.w_queens);
    const bool black = cannotWin(board.b_pawns, board.b_knights, board.b_bishops, board.b_rooks, board.b_queens);
    if (side == 1) return white;
    if (side == -1) return black;
    return white && black;
}

int Evaluation::drawProbability(const Board& board, int eval) const {
    return scaleForFifty(board, scaleForMaterial(board, eval));
}

int Evaluation::scaleForMaterial(const Board& board, int eval) const {
    if (gamePhase == PHASE_ENDING) {
        if ((eval > 0 && drawByMaterial(board, 1)) || (eval < 0 && drawByMaterial(board, -1))) return 0;
        if (board.w_bishops.count == 1 && board.b_bishops.count == 1 && board.w_pawns.count <= 4 &&
            board.b_pawns.count <= 4) {
            const int w = board.w_bishops.pieces[0];
            const int b = board.b_bishops.pieces[0];
            // Bishops on squares of different colour.
            if (((rankOf(w) + fileOf(w)) ^ (rankOf(b) + fileOf(b))) & 1) eval = eval * 80 / 100;
        }
    }
    return eval;
}

int Evaluation::scaleForFifty(const Board& board, int eval) {
    // The factor is 99 percent at a counter of 21 and falls one point per step, so there is no
    // jump at the threshold. At 70 a score of 150 becomes 50 * 150 / 100 = 75. Division truncates
    // towards zero, which treats both colours alike.
    if (board.movesFifty > 20) eval = (120 - board.movesFifty) * eval / 100;
    return eval;
}

// ---------------------------------------------------------------------------------------------
// Trapped pieces

int Evaluation::w_trapped(const Board& board) { return trapped<1>(board); }
int Evaluation::b_trapped(const Board& board) { return trapped<-1>(board); }

// ---------------------------------------------------------------------------------------------
// Pawn structure

template <int C>
int Evaluation::pawnEval(const Board& board) {
    const std::array<int, 128>& own = attacks<C>();
    const std::array<int, 128>& enemy = attacks<-C>();
    const std::array<int, 10>& files = pawnFiles<C>();
    const std::array<int, 10>& enemyFiles = pawnFiles<-C>();
    const Board::PieceList& pawns = listOf<C, D::W_PAWN>(board);
    const int pawn = C * D::W_PAWN;
    int result = 0;
    for (int i = 0; i < pawns.count; ++i) {
        const int sq = pawns.pieces[i];
        const int f = fileOf(sq);
        const int r = rankOf(sq);
        const int summary = files[f + 1];
        // Doubled: not the rearmost pawn of its file.
        if (r != low(summary)) result -= 10;
        if (files[f + 2] == 0 && files[f] == 0) {
            result -= 20;  // isolated, and therefore never also backward
        } else if ((own[sq] & PAWN_ATTACK_BIT) == 0 && relativeRank<C>(r) >= 3) {
            // Backward unless a pawn behind on a neighbouring file can step up to defend it safely.
            const auto canSupport = [&](int behind, int step) {
                return onBoard(behind) && board.boardArray[behind] == pawn && onBoard(step) &&
                       board.boardArray[step] != -pawn &&
                       (own[step] & PAWN_ATTACK_BIT) >= (enemy[step] & PAWN_ATTACK_BIT);
            };
            if (!canSupport(sq - 33 * C, sq - 17 * C) && !canSupport(sq - 31 * C, sq - 15 * C)) {
                const int stop = sq + 16 * C;
                if (onBoard(stop) && (board.boardArray[stop] == -pawn ||
                                      (own[stop] & PAWN_ATTACK_BIT) < (enemy[stop] & PAWN_ATTACK_BIT)))
                    result -= 15;
            }
        }
        // Passed: the most advanced pawn of its file, with no enemy pawn ahead on its own file or
        // on a neighbouring one (level with it does not count).
        if (r == high(summary)) {
            const int same = enemyFiles[f + 1];
            const int right = enemyFiles[f + 2];
            const int left = enemyFiles[f];
            if ((same == 0 || ahead<C>(r, low(same))) && (right == 0 || !ahead<C>(low(right), r)) &&
                (left == 0 || !ahead<C>(low(left), r)))
                passers |= FILE_TO_BIT_MASK[f] << (C == 1 ? 0 : 16);
        }
    }
    return result;
}

int Evaluation::w_pawnEval(const Board& board) { return pawnEval<1>(board); }
int Evaluation::b_pawnEval(const Board& board) { return pawnEval<-1>(board); }

template <int C>
int Evaluation::passerScore(const Board& board) {
    const int ownKing = kingOf<C>(board);
    const int enemyKing = kingOf<-C>(board);
    const std::array<int, 10>& files = pawnFiles<C>();
    int& bestPromDist = C == 1 ? w_bestPromDist : b_bestPromDist;
    int score = 0;
    int mask = (passers >> (C == 1 ? 0 : 16)) & 0xFF;
    while (mask != 0) {
        const int f = FIRST_BIT_TO_FILE_MASK[mask];
        const int r = high(files[f + 1]);
        const int sq = f | (r << 4);
        const int bonus = gamePhase >= PHASE_ENDING ? PASSED_RANK_BONUS[relativeRank<C>(r)]
                                                    : PASSED_RANK_BONUS[relativeRank<C>(r)] / 2;
        score += bonus;
        const int front = sq + 16 * C;
        if (onBoard(front) && board.boardArray[front] != D::EMPTY_SQUARE) score -= bonus / 2;
        if (attacks<C>()[sq] & PAWN_ATTACK_BIT) score += bonus / 2;
        const int d = absolute(fileOf(enemyKing) - f);
        score += gamePhase > PHASE_MIDDLE ? bonus * d / 10 : bonus * d / 14;
        if (gamePhase == PHASE_PAWN_ENDING) {
            int moves = 7 - relativeRank<C>(r);
            if (board.toMove == -C) ++moves;
            if (fileOf(ownKing) == f && ahead<C>(rankOf(ownKing), r)) ++moves;  // the own king stands in the way
            if (relativeRank<C>(r) == 1) --moves;                                // the double step
            const int dr = absolute(rankOf(enemyKing) - r);
            const int kingDistance = dr > d ? dr : d;
            if (moves < kingDistance && moves < bestPromDist) bestPromDist = moves;
        }
        mask ^= FILE_TO_BIT_MASK[f];
    }
    return score;
}

int Evaluation::evaluatePassers(const Board& board) {
    const int white = passerScore<1>(board);
    const int black = passerScore<-1>(board);
    return white - black;
}

// ---------------------------------------------------------------------------------------------
// Attack maps and mobility

int Evaluation::gen_attack_wknight(const Board& board, int sq) { return knightMobility<1>(board, sq, WB, BB); }
int Evaluation::gen_attack_bknight(const Board& board, int sq) { return knightMobility<-1>(board, sq, BB, WB); }
int Evaluation::gen_attack_wbishop(const Board& board, int sq) { return sliderMobility<1, 0>(board, sq, WB, BB); }
int Evaluation::gen_attack_bbishop(const Board& board, int sq) { return sliderMobility<-1, 0>(board, sq, BB, WB); }
int Evaluation::gen_attack_wrook(const Board& board, int sq) { return sliderMobility<1, 1>(board, sq, WB, BB); }
int Evaluation::gen_attack_brook(const Board& board, int sq) { return sliderMobility<-1, 1>(board, sq, BB, WB); }
int Evaluation::gen_attack_wqueen(const Board& board, int sq) { return sliderMobility<1, 2>(board, sq, WB, BB); }
int Evaluation::gen_attack_bqueen(const Board& board, int sq) { return sliderMobility<-1, 2>(board, sq, BB, WB); }
void Evaluation::gen_attack_wking(const Board&, int sq) { kingMarks(sq, WB); }
void Evaluation::gen_attack_bking(const Board&, int sq) { kingMarks(sq, BB); }

// ---------------------------------------------------------------------------------------------
// King safety

template <int C>
int Evaluation::kingAttacked(const Board& board) const {
    const std::array<int, 128>& own = attacks<C>();
    const std::array<int, 128>& enemy = attacks<-C>();
    const int k = kingOf<C>(board);
    unsigned pattern = 0;
    int units = 0;
    for (const int t : {k + 31 * C, k + 32 * C, k + 33 * C})
        if (onBoard(t)) pattern |= static_cast<unsigned>(enemy[t]);
    const StepTargets& targets = KING_TARGETS[k];
    for (int i = 0; i < targets.count; ++i) {
        const int delta = D::king_delta[targets.deltaIndex[i]];
        const int t = targets.squares[i];
        // Summed without branches; an unattacked square adds nothing to the pattern or the units.
        const int attacker = enemy[t];
        pattern |= static_cast<unsigned>(attacker);
        // A square in front of the king that holds no piece of its own.
        const int piece = board.boardArray[t];
        const int openFront =
            (delta == 15 * C || delta == 16 * C || delta == 17 * C) & (C == 1 ? piece <= 0 : piece >= 0);
        units += (attacker != 0) * (1 + (own[t] == KING_ALONE) + openFront);
    }
    return -KING_ATTACK_EVAL[units + KING_ATTACK_PATTERN[(pattern >> 3) & 31]];
}

int Evaluation::w_kingAttacked(const Board& board) const { return kingAttacked<1>(board); }
int Evaluation::b_kingAttacked(const Board& board) const { return kingAttacked<-1>(board); }

template <int C>
int Evaluation::kingDefense(const Board& board) const {
    const std::array<int, 10>& files = pawnFiles<C>();
    const std::array<int, 10>& enemyFiles = pawnFiles<-C>();
    const int k = kingOf<C>(board);
    const int kf = fileOf(k);
    const int enemyKingFile = fileOf(kingOf<-C>(board));
    const int bishop = C * D::W_BISHOP;
    const int pawn = C * D::W_PAWN;
    const auto at = [&board](int square) { return board.boardArray[relativeSquare<C>(square)]; };
    // Shelter by the rearmost own pawn of each file: second rank 0 down to none -36.
    const auto shelter = [&files](int x) {
        if (files[x] == 0) return -36;
        const int d = 7 - relativeRank<C>(low(files[x]));
        return d * d - 36;
    };
    int result = shelter(kf + 1);
    if (kf != 7) result += shelter(kf + 2);
    if (kf != 0) result += shelter(kf);
    // Fianchetto.
    if (kf < 3 && files[2] != 0 && relativeRank<C>(low(files[2])) == 2 && at(B2) == bishop)
        result += 20;
    else if (kf > 4 && files[7] != 0 && relativeRank<C>(low(files[7])) == 2 && at(G2) == bishop)
        result += 20;
    // King in the centre with the pawn beside it gone.
    if (k == relativeSquare<C>(E1) && at(F2) != pawn) result -= 10;
    if (k == relativeSquare<C>(D1) && at(C2) != pawn) result -= 10;
    // Enemy pawns storming the wing of a king castled on the other side.
    if (absolute(kf - enemyKingFile) > 2) {
        int storm = 0;
        for (int x = kf; x <= kf + 2; ++x)
            if (enemyFiles[x] != 0) storm += 7 - relativeRank<C>(low(enemyFiles[x]));
        result -= 5 * storm;
    }
    return result;
}

int Evaluation::w_kingDefense(const Board& board) const { return kingDefense<1>(board); }
int Evaluation::b_kingDefense(const Board& board) const { return kingDefense<-1>(board); }

// ---------------------------------------------------------------------------------------------
// Hung pieces

namespace {

int hungPenalty(int count) {
    // A single hanging piece costs nothing. The result is asked only for the side to move, and two
    // or more pieces cost 80 or 160 in total, not each.
    if (count >= 3) return -160;
    if (count == 2) return -80;
    return 0;
}

// A piece hangs when it is attacked (ignoring the king) and not defended at all, or attacked by
// something cheaper than the kinds in `cheaper`.
int countHung(const Board::PieceList& list, const std::array<int, 128>& enemy, const std::array<int, 128>& own,
              int cheaper) {
    int count = 0;
    for (int i = 0; i < list.count; ++i) {
        const int sq = list.pieces[i];
        // The second test holds even for a defended piece, since losing it to a cheaper attacker
        // is still a bad trade. An attack by an equal or dearer kind counts only when the square
        // has no mark of the owner at all.
        if ((enemy[sq] > 0 && own[sq] == 0) || (enemy[sq] & cheaper) != 0) ++count;
    }
    return count;
}

}  // namespace

template <int C>
int Evaluation::hungPiece(const Board& board) const {
    const std::array<int, 128>& own = attacks<C>();
    const std::array<int, 128>& enemy = attacks<-C>();
    const int minor = PAWN_ATTACK_BIT;
    const int rook = PAWN_ATTACK_BIT | MINOR_ATTACK_BIT;
    const int queen = PAWN_ATTACK_BIT | MINOR_ATTACK_BIT | ROOK_ATTACK_BIT;
    const int count = countHung(listOf<C, D::W_KNIGHT>(board), enemy, own, minor) +
                      countHung(listOf<C, D::W_BISHOP>(board), enemy, own, minor) +
                      countHung(listOf<C, D::W_ROOK>(board), enemy, own, rook) +
                      countHung(listOf<C, D::W_QUEEN>(board), enemy, own, queen);
    return hungPenalty(count);
}

int Evaluation::w_hungPiece(const Board& board) const { return hungPiece<1>(board); }
int Evaluation::b_hungPiece(const Board& board) const { return hungPiece<-1>(board); }

// ---------------------------------------------------------------------------------------------
// The driver

namespace {

// The placement tables of one colour and kind (Piece is the white code).
template <int C, int Piece>
constexpr const std::array<int, 128>& openingTable() {
    using E = Evaluation;
    if constexpr (Piece == D::W_PAWN) return C == 1 ? E::W_PAWN_POS : E::B_PAWN_POS;
    else if constexpr (Piece == D::W_KNIGHT) return C == 1 ? E::W_KNIGHT_POS : E::B_KNIGHT_POS;
    else if constexpr (Piece == D::W_BISHOP) return C == 1 ? E::W_BISHOP_POS : E::B_BISHOP_POS;
    else if constexpr (Piece == D::W_ROOK) return C == 1 ? E::W_ROOK_POS : E::B_ROOK_POS;
    else if constexpr (Piece == D::W_QUEEN) return C == 1 ? E::W_QUEEN_POS : E::B_QUEEN_POS;
    else return C == 1 ? E::W_KING_POS : E::B_KING_POS;
}

template <int C, int Piece>
constexpr const std::array<int, 128>& endingTable() {
    using E = Evaluation;
    if constexpr (Piece == D::W_PAWN) return C == 1 ? E::W_PAWN_POS_ENDING : E::B_PAWN_POS_ENDING;
    else if constexpr (Piece == D::W_KNIGHT) return E::KNIGHT_POS_ENDING;
    else if constexpr (Piece == D::W_BISHOP) return E::BISHOP_POS_ENDING;
    else if constexpr (Piece == D::W_ROOK) return E::ROOK_POS_ENDING;
    else if constexpr (Piece == D::W_QUEEN) return E::QUEEN_POS_ENDING;
    else return E::KING_POS_ENDING;
}

constexpr bool allZero(const std::array<int, 128>& table) {
    for (const int v : table)
        if (v != 0) return false;
    return true;
}

template <int Piece>
constexpr int materialOf() {
    if constexpr (Piece == D::W_KNIGHT) return Evaluation::KNIGHT_VALUE;
    else if constexpr (Piece == D::W_BISHOP) return Evaluation::BISHOP_VALUE;
    else if constexpr (Piece == D::W_ROOK) return Evaluation::ROOK_VALUE;
    else return Evaluation::QUEEN_VALUE;
}

template <int Piece>
constexpr const std::array<int, 257>& tropismOf() {
    if constexpr (Piece == D::W_KNIGHT) return TROPISM_KNIGHT_BY_DIFFERENCE;
    else if constexpr (Piece == D::W_BISHOP) return TROPISM_BISHOP_BY_DIFFERENCE;
    else if constexpr (Piece == D::W_ROOK) return TROPISM_ROOK_BY_DIFFERENCE;
    else return TROPISM_QUEEN_BY_DIFFERENCE;
}

template <int C, int Piece>
int mobilityOf(const Board& board, int sq, std::array<int, 128>& own, const std::array<int, 128>& enemy) {
    if constexpr (Piece == D::W_KNIGHT) return knightMobility<C>(board, sq, own, enemy);
    else if constexpr (Piece == D::W_BISHOP) return sliderMobility<C, 0>(board, sq, own, enemy);
    else if constexpr (Piece == D::W_ROOK) return sliderMobility<C, 1>(board, sq, own, enemy);
    else return sliderMobility<C, 2>(board, sq, own, enemy);
}

}  // namespace

int Evaluation::Terms::total() const {
    return (w.material - b.material) + (w.position - b.position) + (w.trapped - b.trapped) +
           (w.mobility - b.mobility) + (w.pawns - b.pawns) + passed + (w.kingAttack - b.kingAttack) +
           (w.kingDefense - b.kingDefense) + (w.tropism - b.tropism) + hung + tempo;
}

template <int C>
bool Evaluation::pawnTerms(const Board& board, SideTerms& side, int pawnValue, bool opening) {
    std::array<int, 128>& own = attacks<C>();
    std::array<int, 10>& files = pawnFiles<C>();
    const Board::PieceList& pawns = listOf<C, D::W_PAWN>(board);
    side.material += pawns.count * pawnValue;
    if (opening) {
        for (int i = 0; i < pawns.count; ++i) side.position += openingTable<C, D::W_PAWN>()[pawns.pieces[i]];
    } else if constexpr (!allZero(endingTable<C, D::W_PAWN>())) {
        for (int i = 0; i < pawns.count; ++i) side.position += endingTable<C, D::W_PAWN>()[pawns.pieces[i]];
    }
    bool onSecond = false;
    for (int i = 0; i < pawns.count; ++i) {
        const int sq = pawns.pieces[i];
        for (const int target : {sq + 17 * C, sq + 15 * C})
            if (onBoard(target)) own[target] = markPawn(own[target]);
        const int f = fileOf(sq);
        const int r = rankOf(sq);
        // The rearmost rank in the low half, the most advanced in the high half; a pawn never
        // stands on rank 0 or 7 of the board, so 0 means a file without one.
        int& summary = files[f + 1];
        const bool none = summary == 0;
        const int rear = none ? r : (C == 1 ? std::min(low(summary), r) : std::max(low(summary), r));
        const int front = none ? r : (C == 1 ? std::max(high(summary), r) : std::min(high(summary), r));
        summary = (front << 16) | rear;
        onSecond |= relativeRank<C>(r) == 1;
    }
    return onSecond;
}

template <int C, int Piece>
void Evaluation::pieceTerms(const Board& board, SideTerms& side, bool opening, bool seventhCounts) {
    const Board::PieceList& list = listOf<C, Piece>(board);
    const int enemyKing = kingOf<-C>(board);
    const std::array<int, 128>& placement = opening ? openingTable<C, Piece>() : endingTable<C, Piece>();
    side.material += list.count * materialOf<Piece>();
    for (int i = 0; i < list.count; ++i) {
        const int sq = list.pieces[i];
        side.position += placement[sq];
        if constexpr (Piece == D::W_KNIGHT) {
            const int outpost = (C == 1 ? W_KNIGHT_OUTPOST : B_KNIGHT_OUTPOST)[sq];
            if (outpost != 0) {
                if (board.boardArray[sq - 15 * C] == C * D::W_PAWN) side.position += outpost;
                if (board.boardArray[sq - 17 * C] == C * D::W_PAWN) side.position += outpost;
            }
        }
        if constexpr (Piece == D::W_ROOK) {
            const int f = fileOf(sq);
            if (pawnFiles<C>()[f + 1] == 0)
                side.position += pawnFiles<-C>()[f + 1] != 0 ? ROOK_HALF_OPEN_FILE : ROOK_OPEN_FILE;
        }
        if constexpr (Piece == D::W_ROOK || Piece == D::W_QUEEN) {
            if (relativeRank<C>(rankOf(sq)) == 6 && seventhCounts)
                side.position += Piece == D::W_ROOK ? ROOK_SEVENTH : QUEEN_SEVENTH;
        }
        side.mobility += mobilityOf<C, Piece>(board, sq, attacks<C>(), attacks<-C>());
        side.tropism += tropismOf<Piece>()[sq - enemyKing + 128];
    }
    if constexpr (Piece == D::W_BISHOP) {
        if (list.count >= 2) side.position += BISHOP_PAIR_BONUS;
    }
}

template <int C>
void Evaluation::kingTerms(const Board& board, SideTerms& side, bool opening) {
    const int k = kingOf<C>(board);
    side.position += opening ? openingTable<C, D::W_KING>()[k] : endingTable<C, D::W_KING>()[k];
    kingMarks(k, attacks<C>());
}

void Evaluation::computeTerms(const Board& board, bool usePawnHash, Terms& t) {
    if (usePawnHash && board.pawnZobristKey != 0) pawnTable.prefetch(board.pawnZobristKey);

    // Clear the working state in place. Of the attack maps only the board's squares: nothing
    // marks or reads the off-board half of a 0x88 map, which stays 0 from the start.
    for (int rank = 0; rank < 8; ++rank) {
        clearEight(WB.data() + 16 * rank);
        clearEight(BB.data() + 16 * rank);
    }
    w_pawnPos.fill(0);
    b_pawnPos.fill(0);
    passers = 0;
    w_bestPromDist = NO_PROMOTION;
    b_bestPromDist = NO_PROMOTION;

    gamePhase = getGamePhase(board);
    const bool opening = gamePhase == PHASE_OPENING;
    const int pawnValue = gamePhase >= PHASE_ENDING ? PAWN_VALUE_ENDING : PAWN_VALUE;

    t.w.trapped = w_trapped(board);
    t.b.trapped = b_trapped(board);

    // Pawns: material, table, attacks and the file summaries.
    const bool whitePawnOnSecond = pawnTerms<1>(board, t.w, pawnValue, opening);
    const bool blackPawnOnSeventh = pawnTerms<-1>(board, t.b, pawnValue, opening);

    // Pawn structure, from the pawn table when it knows this pawn key.
    if (board.pawnZobristKey != 0) {
        const PawnTable::Entry found = usePawnHash ? pawnTable.probePawnEval(board.pawnZobristKey) : PawnTable::Entry{};
        if (found.hit()) {
            t.w.pawns = found.white();
            t.b.pawns = found.black();
            passers = found.passers;
        } else {
            t.w.pawns = w_pawnEval(board);
            t.b.pawns = b_pawnEval(board);
            if (usePawnHash) pawnTable.recordPawnEval(board.pawnZobristKey, t.w.pawns, t.b.pawns, passers);
        }
    }

    // Passed pawns and the race of a pure pawn ending.
    t.passed = evaluatePassers(board);
    if (w_bestPromDist < b_bestPromDist)
        t.passed += PASSED_RACE_BONUS;
    else if (w_bestPromDist != b_bestPromDist)
        t.passed -= PASSED_RACE_BONUS;

    // The pieces kind by kind, White before Black: the safety tests of a kind read the marks the
    // kinds before it left in the opponent's map, so this order is part of the score. A rook or
    // queen on the seventh counts while the enemy king or a pawn is still held there.
    const bool blackSeventh = blackPawnOnSeventh || rankOf(kingOf<-1>(board)) == 7;
    const bool whiteSecond = whitePawnOnSecond || rankOf(kingOf<1>(board)) == 0;
    pieceTerms<1, D::W_KNIGHT>(board, t.w, opening, blackSeventh);
    pieceTerms<-1, D::W_KNIGHT>(board, t.b, opening, whiteSecond);
    pieceTerms<1, D::W_BISHOP>(board, t.w, opening, blackSeventh);
    pieceTerms<-1, D::W_BISHOP>(board, t.b, opening, whiteSecond);
    pieceTerms<1, D::W_ROOK>(board, t.w, opening, blackSeventh);
    pieceTerms<-1, D::W_ROOK>(board, t.b, opening, whiteSecond);
    pieceTerms<1, D::W_QUEEN>(board, t.w, opening, blackSeventh);
    pieceTerms<-1, D::W_QUEEN>(board, t.b, opening, whiteSecond);
    kingTerms<1>(board, t.w, opening);
    kingTerms<-1>(board, t.b, opening);

    // King safety and tempo, only while enough pieces are left to attack a king.
    if (gamePhase <= PHASE_MIDDLE) {
        t.w.kingAttack = w_kingAttacked(board);
        t.b.kingAttack = b_kingAttacked(board);
        t.w.kingDefense = w_kingDefense(board);
        t.b.kingDefense = b_kingDefense(board);
        if (board.toMove == 1)
            t.tempo = t.b.kingAttack <= -75 ? 20 : 10;
        else
            t.tempo = t.w.kingAttack <= -75 ? -20 : -10;
    }

    // Pieces of the side to move that hang.
    t.hung = board.toMove == 1 ? w_hungPiece(board) : -b_hungPiece(board);
}

int Evaluation::evaluate(const Board& board) {
    if (drawByMaterial(board, 0)) return 0;

    // The table keeps the score before the fifty-move scaling: the position key does not carry
    // the counter, and the same position recurs with other counters.
    const int cached = evalTable.probeEval(board.zobristKey);
    if (cached != EvalTable::EVAL_MISS) return scaleForFifty(board, cached) * board.toMove;

    Terms terms;
    computeTerms(board, true, terms);
    const int scaled = scaleForMaterial(board, terms.total());
    evalTable.recordEval(board.zobristKey, scaled);
    return scaleForFifty(board, scaled) * board.toMove;
}

namespace {

void printRow(const char* format, int a, int b, int c) {
    // The format has to contain exactly three int conversions. Longer output would be cut at the
    // buffer size, not written past it.
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, a, b, c);
    std::cout << buffer << std::flush;
}

void printTotalOnly(const char* format, int c) {
    // Same as printRow, but for a format with a single int conversion.
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, c);
    std::cout << buffer << std::flush;
}

}  // namespace

int Evaluation::printEval(const Board& board) {
    if (drawByMaterial(board, 0)) {
        std::cout << "Drawn by material: eval is 0" << std::endl;
        return 0;
    }

    Terms t;
    computeTerms(board, false, t);
    const int eval = t.total();
    const int final = drawProbability(board, eval);

    const bool whiteToMove = board.toMove == 1;
    const int wHung = whiteToMove ? t.hung : 0;
    const int bHung = whiteToMove ? 0 : -t.hung;
    const int wTempo = whiteToMove ? t.tempo : 0;
    const int bTempo = whiteToMove ? 0 : -t.tempo;

    const int wTotal = t.w.material + t.w.position + t.w.trapped + t.w.mobility + t.w.pawns + t.w.kingAttack +
                       t.w.kingDefense + t.w.tropism + wHung + wTempo + t.passed;
    const int bTotal = t.b.material + t.b.position + t.b.trapped + t.b.mobility + t.b.pawns + t.b.kingAttack +
                       t.b.kingDefense + t.b.tropism + bHung + bTempo + t.passed;

    std::cout << "                   White Black Total" << std::endl;
    printRow("Material.......... %5d %5d %5d\n", t.w.material, t.b.material, t.w.material - t.b.material);
    printRow("Positioning....... %5d %5d %5d\n", t.w.position, t.b.position, t.w.position - t.b.position);
    printRow("Trapped........... %5d %5d %5d\n", t.w.trapped, t.b.trapped, t.w.trapped - t.b.trapped);
    printRow("Mobility.......... %5d %5d %5d\n", t.w.mobility, t.b.mobility, t.w.mobility - t.b.mobility);
    printRow("Pawn structure.... %5d %5d %5d\n", t.w.pawns, t.b.pawns, t.w.pawns - t.b.pawns);
    printTotalOnly("Passed pawns......     -     - %5d\n", t.passed);
    printRow("King attacked..... %5d %5d %5d\n", t.w.kingAttack, t.b.kingAttack, t.w.kingAttack - t.b.kingAttack);
    printRow("King defense...... %5d %5d %5d\n", t.w.kingDefense, t.b.kingDefense, t.w.kingDefense - t.b.kingDefense);
    printRow("Tropism........... %5d %5d %5d\n", t.w.tropism, t.b.tropism, t.w.tropism - t.b.tropism);
    printRow("Hung pieces....... %5d %5d %5d\n", wHung, bHung, t.hung);
    printRow("Tempo............. %5d %5d %5d\n", wTempo, bTempo, t.tempo);
    printRow("\nTotal eval........ %5d %5d %5d\n", wTotal, bTotal, eval);
    printTotalOnly("Adjusted to draw..     -     - %5d\n", eval - final);
    printTotalOnly("Final eval........     -     - %5d\n", final);
    return final * board.toMove;
}
