#include "board/Evaluation.h"

#include <cstdio>
#include <iostream>

#include "board/Board.h"
#include "def/Definitions.h"
#include "transtable/EvalTable.h"
#include "transtable/PawnTable.h"

namespace {

using D = Definitions;

constexpr int NO_PROMOTION = 100;
constexpr int PASSED_RACE_BONUS = 600;
constexpr int BISHOP_PAIR_BONUS = 50;
constexpr int ROOK_OPEN_FILE = 20;
constexpr int ROOK_HALF_OPEN_FILE = 15;
constexpr int ROOK_SEVENTH = 20;
constexpr int QUEEN_SEVENTH = 10;
constexpr int ATTACKS_HEAVY_PIECE = 20;

constexpr bool onBoard(int square) { return (square & 0x88) == 0; }
// Squares here are always on the board, so never negative.
constexpr int rankOf(int square) { return square >> 4; }
constexpr int fileOf(int square) { return square & 15; }
constexpr int absolute(int v) { return v < 0 ? -v : v; }
constexpr int low(int summary) { return summary & 0xFFFF; }
constexpr int high(int summary) { return summary >> 16; }

// King distance by the difference of two on-board squares (index a - b + 128): on the 0x88 board
// a difference fixes both the rank and the file distance.
constexpr std::array<int, 257> makeDistanceByDifference() {
    std::array<int, 257> table{};
    for (int a = 0; a < 128; ++a)
        for (int b = 0; b < 128; ++b)
            if (onBoard(a) && onBoard(b)) table[a - b + 128] = Board::distance(a, b);
    return table;
}
constexpr std::array<int, 257> DISTANCE_BY_DIFFERENCE = makeDistanceByDifference();

// A tropism table read by square difference instead of distance.
constexpr std::array<int, 257> byDifference(const std::array<int, 8>& byDistance) {
    std::array<int, 257> table{};
    for (int i = 0; i < 257; ++i) table[i] = byDistance[DISTANCE_BY_DIFFERENCE[i]];
    return table;
}
constexpr std::array<int, 257> TROPISM_KNIGHT_BY_DIFFERENCE = byDifference(Evaluation::TROPISM_KNIGHT);
constexpr std::array<int, 257> TROPISM_BISHOP_BY_DIFFERENCE = byDifference(Evaluation::TROPISM_BISHOP);
constexpr std::array<int, 257> TROPISM_ROOK_BY_DIFFERENCE = byDifference(Evaluation::TROPISM_ROOK);
constexpr std::array<int, 257> TROPISM_QUEEN_BY_DIFFERENCE = byDifference(Evaluation::TROPISM_QUEEN);
static_assert(DISTANCE_BY_DIFFERENCE[0 - 119 + 128] == 7 && DISTANCE_BY_DIFFERENCE[6 - 4 + 128] == 2 &&
              DISTANCE_BY_DIFFERENCE[7 - 16 + 128] == 7 && DISTANCE_BY_DIFFERENCE[128] == 0);

// The marking rules. Done in unsigned so that the counter bits can never overflow a signed int.
inline int markPawn(int x) {
    return static_cast<int>((static_cast<unsigned>(x) + 1u) | static_cast<unsigned>(Evaluation::PAWN_ATTACK_BIT));
}
inline int markWith(int x, int bits) {
    return static_cast<int>((static_cast<unsigned>(x) | static_cast<unsigned>(bits)) + 1u);
}

// Colour-generic core of the mobility generators. C is 1 for White, -1 for Black: own pieces have
// codes of sign C, `own` is the side's map, `enemy` the opponent's.
template <int C>
struct Side {
    // 5 on the piece's own first rank up to 40 on the far rank.
    static int safetyBase(int sq) { return C == 1 ? 5 * (rankOf(sq) + 1) : 5 * (8 - rankOf(sq)); }
};

inline int mobilityScore(int count, int safe, int bonus, int base) {
    int score = count + 2 * safe + bonus;
    if (safe == 0)
        score -= base;
    else if (safe == 1)
        score -= base / 2;
    return score;
}

template <int C>
int knightMobility(const Board& board, int sq, std::array<int, 128>& own, const std::array<int, 128>& enemy) {
    int count = 0;
    int safe = 0;
    for (int i = 0; i < 8; ++i) {
        const int t = sq + D::knight_delta[i];
        if (!onBoard(t)) continue;
        own[t] = markWith(own[t], Evaluation::MINOR_ATTACK_BIT);
        if (board.boardArray[t] == D::EMPTY_SQUARE) {
            ++count;
            if ((enemy[t] & Evaluation::PAWN_ATTACK_BIT) == 0) ++safe;
        }
    }
    return mobilityScore(count, safe, 0, Side<C>::safetyBase(sq));
}

// Kind: 0 bishop, 1 rook, 2 queen.
template <int C, int Kind>
int sliderMobility(const Board& board, int sq, std::array<int, 128>& own, const std::array<int, 128>& enemy) {
    const int* deltas = Kind == 0 ? D::bishop_delta.data() : Kind == 1 ? D::rook_delta.data() : D::queen_delta.data();
    const int directions = Kind == 2 ? 8 : 4;
    const int flag = Kind == 0   ? Evaluation::MINOR_ATTACK_BIT
                     : Kind == 1 ? Evaluation::ROOK_ATTACK_BIT
                                 : Evaluation::QUEEN_ATTACK_BIT;
    // Squares where an enemy of this kind of attacker makes a square unsafe.
    const int unsafe = Kind == 0   ? Evaluation::PAWN_ATTACK_BIT
                       : Kind == 1 ? Evaluation::PAWN_ATTACK_BIT | Evaluation::MINOR_ATTACK_BIT
                                   : Evaluation::PAWN_ATTACK_BIT | Evaluation::MINOR_ATTACK_BIT |
                                         Evaluation::ROOK_ATTACK_BIT;
    const int queen = C * D::W_QUEEN;
    const int rook = C * D::W_ROOK;
    const int bishop = C * D::W_BISHOP;
    int count = 0;
    int safe = 0;
    int bonus = 0;
    for (int i = 0; i < directions; ++i) {
        const int delta = deltas[i];
        int t = sq + delta;
        while (onBoard(t) && board.boardArray[t] == D::EMPTY_SQUARE) {
            own[t] = markWith(own[t], flag);
            ++count;
            if ((enemy[t] & unsafe) == 0) ++safe;
            t += delta;
        }
        if (!onBoard(t)) continue;
        own[t] = markWith(own[t], flag);
        const int piece = board.boardArray[t];
        bool xray = false;
        if (Kind == 0)
            xray = piece == queen;
        else if (Kind == 1)
            xray = piece == rook || piece == queen;
        else
            xray = piece == queen || (i >= 4 && piece == rook) || (i < 4 && piece == bishop);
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
    }
    return mobilityScore(count, safe, bonus, Side<C>::safetyBase(sq));
}

void kingMarks(int sq, std::array<int, 128>& own) {
    for (int i = 0; i < 8; ++i) {
        const int t = sq + D::king_delta[i];
        if (onBoard(t)) own[t] = markWith(own[t], Evaluation::KING_ATTACK_MASK);
    }
}

// The trapped patterns for one colour. Squares are written from White's side; for Black every
// square is reflected over the middle rank and every piece code changes sign, so the two sides
// score colour-mirrored positions alike.
template <int C>
int trapped(const Board& board) {
    const auto at = [&board](int square) { return board.boardArray[C == 1 ? square : square ^ 0x70]; };
    const int knight = C * D::W_KNIGHT;
    const int bishop = C * D::W_BISHOP;
    const int rook = C * D::W_ROOK;
    const int king = C * D::W_KING;
    const int pawn = C * D::W_PAWN;
    const int enemyPawn = -pawn;
    // White-side squares.
    constexpr int A1 = 0, B1 = 1, C1 = 2, F1 = 5, G1 = 6, H1 = 7;
    constexpr int A2 = 16, B2 = 17, D2 = 19, E2 = 20, G2 = 22, H2 = 23;
    constexpr int D3 = 35, E3 = 36;
    constexpr int G5 = 70, B5 = 65;
    constexpr int A6 = 80, B6 = 81, C6 = 82, F6 = 85, G6 = 86, H6 = 87;
    constexpr int A7 = 96, B7 = 97, C7 = 98, F7 = 101, G7 = 102, H7 = 103;
    constexpr int A8 = 112, B8 = 113, G8 = 118, H8 = 119;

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
    const int n = board.w_knights.count + board.b_knights.count + board.w_bishops.count + board.b_bishops.count +
                  2 * (board.w_rooks.count + board.b_rooks.count) + 4 * (board.w_queens.count + board.b_queens.count);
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
    if (pawns.count != 0 || rooks.count != 0 || queens.count != 0) return false;
    if (bishops.count > 1 || knights.count > 2) return false;
    return !(bishops.count >= 1 && knights.count >= 1);
}

}  // namespace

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
    if (board.movesFifty > 20) eval = (120 - board.movesFifty) * eval / 100;
    return eval;
}

// ---------------------------------------------------------------------------------------------
// Trapped pieces

int Evaluation::w_trapped(const Board& board) { return trapped<1>(board); }
int Evaluation::b_trapped(const Board& board) { return trapped<-1>(board); }

// ---------------------------------------------------------------------------------------------
// Pawn structure

int Evaluation::w_pawnEval(const Board& board) {
    int result = 0;
    for (int i = 0; i < board.w_pawns.count; ++i) {
        const int sq = board.w_pawns.pieces[i];
        const int f = fileOf(sq);
        const int r = rankOf(sq);
        const int own = w_pawnPos[f + 1];
        // Doubled: not the rearmost pawn of its file.
        if (r != low(own)) result -= 10;
        if (w_pawnPos[f + 2] == 0 && w_pawnPos[f] == 0) {
            result -= 20;  // isolated, and therefore never also backward
        } else if ((WB[sq] & PAWN_ATTACK_BIT) == 0 && r >= 3) {
            // Backward unless a pawn behind on a neighbouring file can step up to defend it safely.
            const auto canSupport = [this, &board](int behind, int step) {
                return onBoard(behind) && board.boardArray[behind] == D::W_PAWN && onBoard(step) &&
                       board.boardArray[step] != D::B_PAWN &&
                       (WB[step] & PAWN_ATTACK_BIT) >= (BB[step] & PAWN_ATTACK_BIT);
            };
            if (!canSupport(sq - 33, sq - 17) && !canSupport(sq - 31, sq - 15)) {
                const int stop = sq + 16;
                if (onBoard(stop) && (board.boardArray[stop] == D::B_PAWN ||
                                      (WB[stop] & PAWN_ATTACK_BIT) < (BB[stop] & PAWN_ATTACK_BIT)))
                    result -= 15;
            }
        }
        // Passed: the most advanced pawn of its file, with no black pawn ahead on its own file or
        // on a neighbouring one (level with it does not count).
        if (r == high(own)) {
            const int same = b_pawnPos[f + 1];
            const int right = b_pawnPos[f + 2];
            const int left = b_pawnPos[f];
            if ((same == 0 || r > low(same)) && (right == 0 || r >= low(right)) && (left == 0 || r >= low(left)))
                passers |= FILE_TO_BIT_MASK[f];
        }
    }
    return result;
}

int Evaluation::b_pawnEval(const Board& board) {
    int result = 0;
    for (int i = 0; i < board.b_pawns.count; ++i) {
        const int sq = board.b_pawns.pieces[i];
        const int f = fileOf(sq);
        const int r = rankOf(sq);
        const int own = b_pawnPos[f + 1];
        if (r != low(own)) result -= 10;
        if (b_pawnPos[f + 2] == 0 && b_pawnPos[f] == 0) {
            result -= 20;
        } else if ((BB[sq] & PAWN_ATTACK_BIT) == 0 && r <= 4) {
            const auto canSupport = [this, &board](int behind, int step) {
                return onBoard(behind) && board.boardArray[behind] == D::B_PAWN && onBoard(step) &&
                       board.boardArray[step] != D::W_PAWN &&
                       (BB[step] & PAWN_ATTACK_BIT) >= (WB[step] & PAWN_ATTACK_BIT);
            };
            if (!canSupport(sq + 33, sq + 17) && !canSupport(sq + 31, sq + 15)) {
                const int stop = sq - 16;
                if (onBoard(stop) && (board.boardArray[stop] == D::W_PAWN ||
                                      (BB[stop] & PAWN_ATTACK_BIT) < (WB[stop] & PAWN_ATTACK_BIT)))
                    result -= 15;
            }
        }
        if (r == high(own)) {
            const int same = w_pawnPos[f + 1];
            const int right = w_pawnPos[f + 2];
            const int left = w_pawnPos[f];
            if ((same == 0 || r < low(same)) && (right == 0 || r <= low(right)) && (left == 0 || r <= low(left)))
                passers |= FILE_TO_BIT_MASK[f] << 16;
        }
    }
    return result;
}

int Evaluation::evaluatePassers(const Board& board) {
    const int wk = board.w_king.pieces[0];
    const int bk = board.b_king.pieces[0];

    int white = 0;
    int mask = passers & 0xFF;
    while (mask != 0) {
        const int f = FIRST_BIT_TO_FILE_MASK[mask];
        const int r = high(w_pawnPos[f + 1]);
        const int sq = f | (r << 4);
        const int bonus = gamePhase >= PHASE_ENDING ? PASSED_RANK_BONUS[r] : PASSED_RANK_BONUS[r] / 2;
        white += bonus;
        const int front = sq + 16;
        if (onBoard(front) && board.boardArray[front] != D::EMPTY_SQUARE) white -= bonus / 2;
        if (WB[sq] & PAWN_ATTACK_BIT) white += bonus / 2;
        const int d = absolute(fileOf(bk) - f);
        white += gamePhase > PHASE_MIDDLE ? bonus * d / 10 : bonus * d / 14;
        if (gamePhase == PHASE_PAWN_ENDING) {
            int moves = 7 - r;
            if (board.toMove == -1) ++moves;
            if (fileOf(wk) == f && rankOf(wk) > r) ++moves;  // the own king stands in the way
            if (r == 1) --moves;                             // the double step
            const int dr = absolute(rankOf(bk) - r);
            const int kingDistance = dr > d ? dr : d;
            if (moves < kingDistance && moves < w_bestPromDist) w_bestPromDist = moves;
        }
        mask ^= FILE_TO_BIT_MASK[f];
    }

    int black = 0;
    mask = (passers >> 16) & 0xFF;
    while (mask != 0) {
        const int f = FIRST_BIT_TO_FILE_MASK[mask];
        const int r = high(b_pawnPos[f + 1]);
        const int sq = f | (r << 4);
        const int bonus = gamePhase >= PHASE_ENDING ? PASSED_RANK_BONUS[7 - r] : PASSED_RANK_BONUS[7 - r] / 2;
        black += bonus;
        const int front = sq - 16;
        if (onBoard(front) && board.boardArray[front] != D::EMPTY_SQUARE) black -= bonus / 2;
        if (BB[sq] & PAWN_ATTACK_BIT) black += bonus / 2;
        const int d = absolute(fileOf(wk) - f);
        black += gamePhase > PHASE_MIDDLE ? bonus * d / 10 : bonus * d / 14;
        if (gamePhase == PHASE_PAWN_ENDING) {
            int moves = r;
            if (board.toMove == 1) ++moves;
            if (fileOf(bk) == f && rankOf(bk) < r) ++moves;
            if (r == 6) --moves;
            const int dr = absolute(rankOf(wk) - r);
            const int kingDistance = dr > d ? dr : d;
            if (moves < kingDistance && moves < b_bestPromDist) b_bestPromDist = moves;
        }
        mask ^= FILE_TO_BIT_MASK[f];
    }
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

int Evaluation::w_kingAttacked(const Board& board) const {
    const int k = board.w_king.pieces[0];
    unsigned pattern = 0;
    int units = 0;
    for (const int t : {k + 31, k + 32, k + 33})
        if (onBoard(t)) pattern |= static_cast<unsigned>(BB[t]);
    for (int i = 0; i < 8; ++i) {
        const int delta = D::king_delta[i];
        const int t = k + delta;
        if (!onBoard(t) || BB[t] == 0) continue;
        ++units;
        pattern |= static_cast<unsigned>(BB[t]);
        if (WB[t] == KING_ALONE) ++units;
        if ((delta == 15 || delta == 16 || delta == 17) && board.boardArray[t] <= 0) ++units;
    }
    return -KING_ATTACK_EVAL[units + KING_ATTACK_PATTERN[(pattern >> 3) & 31]];
}

int Evaluation::b_kingAttacked(const Board& board) const {
    const int k = board.b_king.pieces[0];
    unsigned pattern = 0;
    int units = 0;
    for (const int t : {k - 31, k - 32, k - 33})
        if (onBoard(t)) pattern |= static_cast<unsigned>(WB[t]);
    for (int i = 0; i < 8; ++i) {
        const int delta = D::king_delta[i];
        const int t = k + delta;
        if (!onBoard(t) || WB[t] == 0) continue;
        ++units;
        pattern |= static_cast<unsigned>(WB[t]);
        if (BB[t] == KING_ALONE) ++units;
        if ((delta == -15 || delta == -16 || delta == -17) && board.boardArray[t] >= 0) ++units;
    }
    return -KING_ATTACK_EVAL[units + KING_ATTACK_PATTERN[(pattern >> 3) & 31]];
}

int Evaluation::w_kingDefense(const Board& board) const {
    const int k = board.w_king.pieces[0];
    const int kf = fileOf(k);
    const int kfb = fileOf(board.b_king.pieces[0]);
    // Shelter by the rearmost own pawn of each file: second rank 0 down to none -36.
    const auto shelter = [this](int x) {
        if (w_pawnPos[x] == 0) return -36;
        const int d = 7 - low(w_pawnPos[x]);
        return d * d - 36;
    };
    int result = shelter(kf + 1);
    if (kf != 7) result += shelter(kf + 2);
    if (kf != 0) result += shelter(kf);
    // Fianchetto.
    if (kf < 3 && w_pawnPos[2] != 0 && low(w_pawnPos[2]) == 2 && board.boardArray[17] == D::W_BISHOP)
        result += 20;
    else if (kf > 4 && w_pawnPos[7] != 0 && low(w_pawnPos[7]) == 2 && board.boardArray[22] == D::W_BISHOP)
        result += 20;
    // King in the centre with the pawn beside it gone.
    if (k == 4 && board.boardArray[21] != D::W_PAWN) result -= 10;
    if (k == 3 && board.boardArray[18] != D::W_PAWN) result -= 10;
    // Enemy pawns storming the wing of a king castled on the other side.
    if (absolute(kf - kfb) > 2) {
        int storm = 0;
        for (int x = kf; x <= kf + 2; ++x)
            if (b_pawnPos[x] != 0) storm += 7 - low(b_pawnPos[x]);
        result -= 5 * storm;
    }
    return result;
}

int Evaluation::b_kingDefense(const Board& board) const {
    const int k = board.b_king.pieces[0];
    const int kf = fileOf(k);
    const int kfw = fileOf(board.w_king.pieces[0]);
    const auto shelter = [this](int x) {
        if (b_pawnPos[x] == 0) return -36;
        const int d = low(b_pawnPos[x]);
        return d * d - 36;
    };
    int result = shelter(kf + 1);
    if (kf != 7) result += shelter(kf + 2);
    if (kf != 0) result += shelter(kf);
    if (kf < 3 && b_pawnPos[2] != 0 && low(b_pawnPos[2]) == 5 && board.boardArray[97] == D::B_BISHOP)
        result += 20;
    else if (kf > 4 && b_pawnPos[7] != 0 && low(b_pawnPos[7]) == 5 && board.boardArray[102] == D::B_BISHOP)
        result += 20;
    if (k == 116 && board.boardArray[101] != D::B_PAWN) result -= 10;
    if (k == 115 && board.boardArray[98] != D::B_PAWN) result -= 10;
    if (absolute(kf - kfw) > 2) {
        int storm = 0;
        for (int x = kf; x <= kf + 2; ++x)
            if (w_pawnPos[x] != 0) storm += low(w_pawnPos[x]);
        result -= 5 * storm;
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Hung pieces

namespace {

int hungPenalty(int count) {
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
        if ((enemy[sq] > 0 && own[sq] == 0) || (enemy[sq] & cheaper) != 0) ++count;
    }
    return count;
}

}  // namespace

int Evaluation::w_hungPiece(const Board& board) const {
    const int minor = PAWN_ATTACK_BIT;
    const int rook = PAWN_ATTACK_BIT | MINOR_ATTACK_BIT;
    const int queen = PAWN_ATTACK_BIT | MINOR_ATTACK_BIT | ROOK_ATTACK_BIT;
    const int count = countHung(board.w_knights, BB, WB, minor) + countHung(board.w_bishops, BB, WB, minor) +
                      countHung(board.w_rooks, BB, WB, rook) + countHung(board.w_queens, BB, WB, queen);
    return hungPenalty(count);
}

int Evaluation::b_hungPiece(const Board& board) const {
    const int minor = PAWN_ATTACK_BIT;
    const int rook = PAWN_ATTACK_BIT | MINOR_ATTACK_BIT;
    const int queen = PAWN_ATTACK_BIT | MINOR_ATTACK_BIT | ROOK_ATTACK_BIT;
    const int count = countHung(board.b_knights, WB, BB, minor) + countHung(board.b_bishops, WB, BB, minor) +
                      countHung(board.b_rooks, WB, BB, rook) + countHung(board.b_queens, WB, BB, queen);
    return hungPenalty(count);
}

// ---------------------------------------------------------------------------------------------
// The driver

int Evaluation::Terms::total() const {
    return (wMaterial - bMaterial) + (wPosition - bPosition) + (wTrapped - bTrapped) + (wMobility - bMobility) +
           (wPawns - bPawns) + passed + (wKingAttack - bKingAttack) + (wKingDefense - bKingDefense) +
           (wTropism - bTropism) + hung + tempo;
}

void Evaluation::computeTerms(const Board& board, bool usePawnHash, Terms& t) {
    const std::array<int, 128>& a = board.boardArray;
    if (usePawnHash && board.pawnZobristKey != 0) pawnTable.prefetch(board.pawnZobristKey);

    // Clear the working state in place.
    WB.fill(0);
    BB.fill(0);
    w_pawnPos.fill(0);
    b_pawnPos.fill(0);
    passers = 0;
    w_bestPromDist = NO_PROMOTION;
    b_bestPromDist = NO_PROMOTION;

    gamePhase = getGamePhase(board);
    const bool opening = gamePhase == PHASE_OPENING;
    const int pawnValue = gamePhase >= PHASE_ENDING ? PAWN_VALUE_ENDING : PAWN_VALUE;

    t.wTrapped = w_trapped(board);
    t.bTrapped = b_trapped(board);

    // Pawns: material, table, attacks and the file summaries.
    bool whitePawnOnSecond = false;
    bool blackPawnOnSeventh = false;
    for (int i = 0; i < board.w_pawns.count; ++i) {
        const int sq = board.w_pawns.pieces[i];
        t.wMaterial += pawnValue;
        t.wPosition += opening ? W_PAWN_POS[sq] : W_PAWN_POS_ENDING[sq];
        for (const int target : {sq + 17, sq + 15})
            if (onBoard(target)) WB[target] = markPawn(WB[target]);
        const int f = fileOf(sq);
        const int r = rankOf(sq);
        int& summary = w_pawnPos[f + 1];
        if (summary == 0)
            summary = (r << 16) | r;
        else if (r < low(summary))
            summary = (summary & ~0xFFFF) | r;
        else if (r > high(summary))
            summary = (r << 16) | low(summary);
        if (r == 1) whitePawnOnSecond = true;
    }
    for (int i = 0; i < board.b_pawns.count; ++i) {
        const int sq = board.b_pawns.pieces[i];
        t.bMaterial += pawnValue;
        t.bPosition += opening ? B_PAWN_POS[sq] : B_PAWN_POS_ENDING[sq];
        for (const int target : {sq - 17, sq - 15})
            if (onBoard(target)) BB[target] = markPawn(BB[target]);
        const int f = fileOf(sq);
        const int r = rankOf(sq);
        int& summary = b_pawnPos[f + 1];
        if (summary == 0)
            summary = (r << 16) | r;
        else if (r > low(summary))
            summary = (summary & ~0xFFFF) | r;
        else if (r < high(summary))
            summary = (r << 16) | low(summary);
        if (r == 6) blackPawnOnSeventh = true;
    }

    // Pawn structure, from the pawn table when it knows this pawn key.
    if (board.pawnZobristKey != 0) {
        const PawnTable::Entry found = usePawnHash ? pawnTable.probePawnEval(board.pawnZobristKey) : PawnTable::Entry{};
        if (found.hit()) {
            t.wPawns = found.white();
            t.bPawns = found.black();
            passers = found.passers;
        } else {
            t.wPawns = w_pawnEval(board);
            t.bPawns = b_pawnEval(board);
            if (usePawnHash) pawnTable.recordPawnEval(board.pawnZobristKey, t.wPawns, t.bPawns, passers);
        }
    }

    // Passed pawns and the race of a pure pawn ending.
    t.passed = evaluatePassers(board);
    if (w_bestPromDist < b_bestPromDist)
        t.passed += PASSED_RACE_BONUS;
    else if (w_bestPromDist != b_bestPromDist)
        t.passed -= PASSED_RACE_BONUS;

    const int wk = board.w_king.pieces[0];
    const int bk = board.b_king.pieces[0];

    // Knights.
    for (int i = 0; i < board.w_knights.count; ++i) {
        const int sq = board.w_knights.pieces[i];
        t.wMaterial += KNIGHT_VALUE;
        t.wPosition += opening ? W_KNIGHT_POS[sq] : KNIGHT_POS_ENDING[sq];
        const int outpost = W_KNIGHT_OUTPOST[sq];
        if (outpost != 0) {
            if (a[sq - 15] == D::W_PAWN) t.wPosition += outpost;
            if (a[sq - 17] == D::W_PAWN) t.wPosition += outpost;
        }
        t.wMobility += gen_attack_wknight(board, sq);
        t.wTropism += TROPISM_KNIGHT_BY_DIFFERENCE[sq - bk + 128];
    }
    for (int i = 0; i < board.b_knights.count; ++i) {
        const int sq = board.b_knights.pieces[i];
        t.bMaterial += KNIGHT_VALUE;
        t.bPosition += opening ? B_KNIGHT_POS[sq] : KNIGHT_POS_ENDING[sq];
        const int outpost = B_KNIGHT_OUTPOST[sq];
        if (outpost != 0) {
            if (a[sq + 15] == D::B_PAWN) t.bPosition += outpost;
            if (a[sq + 17] == D::B_PAWN) t.bPosition += outpost;
        }
        t.bMobility += gen_attack_bknight(board, sq);
        t.bTropism += TROPISM_KNIGHT_BY_DIFFERENCE[sq - wk + 128];
    }

    // Bishops, then the pair.
    for (int i = 0; i < board.w_bishops.count; ++i) {
        const int sq = board.w_bishops.pieces[i];
        t.wMaterial += BISHOP_VALUE;
        t.wPosition += opening ? W_BISHOP_POS[sq] : BISHOP_POS_ENDING[sq];
        t.wMobility += gen_attack_wbishop(board, sq);
        t.wTropism += TROPISM_BISHOP_BY_DIFFERENCE[sq - bk + 128];
    }
    for (int i = 0; i < board.b_bishops.count; ++i) {
        const int sq = board.b_bishops.pieces[i];
        t.bMaterial += BISHOP_VALUE;
        t.bPosition += opening ? B_BISHOP_POS[sq] : BISHOP_POS_ENDING[sq];
        t.bMobility += gen_attack_bbishop(board, sq);
        t.bTropism += TROPISM_BISHOP_BY_DIFFERENCE[sq - wk + 128];
    }
    if (board.w_bishops.count >= 2) t.wPosition += BISHOP_PAIR_BONUS;
    if (board.b_bishops.count >= 2) t.bPosition += BISHOP_PAIR_BONUS;

    // Rooks: open files and the seventh rank.
    const bool blackSeventh = blackPawnOnSeventh || rankOf(bk) == 7;
    const bool whiteSecond = whitePawnOnSecond || rankOf(wk) == 0;
    for (int i = 0; i < board.w_rooks.count; ++i) {
        const int sq = board.w_rooks.pieces[i];
        const int f = fileOf(sq);
        t.wMaterial += ROOK_VALUE;
        t.wPosition += opening ? W_ROOK_POS[sq] : ROOK_POS_ENDING[sq];
        if (w_pawnPos[f + 1] == 0) t.wPosition += b_pawnPos[f + 1] != 0 ? ROOK_HALF_OPEN_FILE : ROOK_OPEN_FILE;
        if (rankOf(sq) == 6 && blackSeventh) t.wPosition += ROOK_SEVENTH;
        t.wMobility += gen_attack_wrook(board, sq);
        t.wTropism += TROPISM_ROOK_BY_DIFFERENCE[sq - bk + 128];
    }
    for (int i = 0; i < board.b_rooks.count; ++i) {
        const int sq = board.b_rooks.pieces[i];
        const int f = fileOf(sq);
        t.bMaterial += ROOK_VALUE;
        t.bPosition += opening ? B_ROOK_POS[sq] : ROOK_POS_ENDING[sq];
        if (b_pawnPos[f + 1] == 0) t.bPosition += w_pawnPos[f + 1] != 0 ? ROOK_HALF_OPEN_FILE : ROOK_OPEN_FILE;
        if (rankOf(sq) == 1 && whiteSecond) t.bPosition += ROOK_SEVENTH;
        t.bMobility += gen_attack_brook(board, sq);
        t.bTropism += TROPISM_ROOK_BY_DIFFERENCE[sq - wk + 128];
    }

    // Queens.
    for (int i = 0; i < board.w_queens.count; ++i) {
        const int sq = board.w_queens.pieces[i];
        t.wMaterial += QUEEN_VALUE;
        t.wPosition += opening ? W_QUEEN_POS[sq] : QUEEN_POS_ENDING[sq];
        if (rankOf(sq) == 6 && blackSeventh) t.wPosition += QUEEN_SEVENTH;
        t.wMobility += gen_attack_wqueen(board, sq);
        t.wTropism += TROPISM_QUEEN_BY_DIFFERENCE[sq - bk + 128];
    }
    for (int i = 0; i < board.b_queens.count; ++i) {
        const int sq = board.b_queens.pieces[i];
        t.bMaterial += QUEEN_VALUE;
        t.bPosition += opening ? B_QUEEN_POS[sq] : QUEEN_POS_ENDING[sq];
        if (rankOf(sq) == 1 && whiteSecond) t.bPosition += QUEEN_SEVENTH;
        t.bMobility += gen_attack_bqueen(board, sq);
        t.bTropism += TROPISM_QUEEN_BY_DIFFERENCE[sq - wk + 128];
    }

    // Kings.
    t.wPosition += opening ? W_KING_POS[wk] : KING_POS_ENDING[wk];
    gen_attack_wking(board, wk);
    t.bPosition += opening ? B_KING_POS[bk] : KING_POS_ENDING[bk];
    gen_attack_bking(board, bk);

    // King safety and tempo, only while enough pieces are left to attack a king.
    if (gamePhase <= PHASE_MIDDLE) {
        t.wKingAttack = w_kingAttacked(board);
        t.bKingAttack = b_kingAttacked(board);
        t.wKingDefense = w_kingDefense(board);
        t.bKingDefense = b_kingDefense(board);
        if (board.toMove == 1)
            t.tempo = t.bKingAttack <= -75 ? 20 : 10;
        else
            t.tempo = t.wKingAttack <= -75 ? -20 : -10;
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
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, a, b, c);
    std::cout << buffer << std::flush;
}

void printTotalOnly(const char* format, int c) {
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

    const int wTotal = t.wMaterial + t.wPosition + t.wTrapped + t.wMobility + t.wPawns + t.wKingAttack +
                       t.wKingDefense + t.wTropism + wHung + wTempo + t.passed;
    const int bTotal = t.bMaterial + t.bPosition + t.bTrapped + t.bMobility + t.bPawns + t.bKingAttack +
                       t.bKingDefense + t.bTropism + bHung + bTempo + t.passed;

    std::cout << "                   White Black Total" << std::endl;
    printRow("Material.......... %5d %5d %5d\n", t.wMaterial, t.bMaterial, t.wMaterial - t.bMaterial);
    printRow("Positioning....... %5d %5d %5d\n", t.wPosition, t.bPosition, t.wPosition - t.bPosition);
    printRow("Trapped........... %5d %5d %5d\n", t.wTrapped, t.bTrapped, t.wTrapped - t.bTrapped);
    printRow("Mobility.......... %5d %5d %5d\n", t.wMobility, t.bMobility, t.wMobility - t.bMobility);
    printRow("Pawn structure.... %5d %5d %5d\n", t.wPawns, t.bPawns, t.wPawns - t.bPawns);
    printTotalOnly("Passed pawns......     -     - %5d\n", t.passed);
    printRow("King attacked..... %5d %5d %5d\n", t.wKingAttack, t.bKingAttack, t.wKingAttack - t.bKingAttack);
    printRow("King defense...... %5d %5d %5d\n", t.wKingDefense, t.bKingDefense, t.wKingDefense - t.bKingDefense);
    printRow("Tropism........... %5d %5d %5d\n", t.wTropism, t.bTropism, t.wTropism - t.bTropism);
    printRow("Hung pieces....... %5d %5d %5d\n", wHung, bHung, t.hung);
    printRow("Tempo............. %5d %5d %5d\n", wTempo, bTempo, t.tempo);
    printRow("\nTotal eval........ %5d %5d %5d\n", wTotal, bTotal, eval);
    printTotalOnly("Adjusted to draw..     -     - %5d\n", eval - final);
    printTotalOnly("Final eval........     -     - %5d\n", final);
    return final * board.toMove;
}
