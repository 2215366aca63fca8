#include <gtest/gtest.h>

#include <string>

#include "board/Board.h"
#include "board/Move.h"
#include "board/See.h"
#include "def/Definitions.h"

namespace {

using D = Definitions;

// Squares by name: "e4" -> 52.
int sq(const char* name) { return (name[1] - '1') * 16 + (name[0] - 'a'); }

// The move from `from` to `to` as the board sees it (moving and captured piece from boardArray).
int boardMove(const Board& board, const char* from, const char* to, int type = D::ORDINARY_MOVE) {
    const int f = sq(from);
    const int t = sq(to);
    return Move::createMove(board.boardArray[f], f, t, board.boardArray[t], type, 0);
}

struct SeeCase {
    const char* name;
    const char* fen;
    const char* from;
    const char* to;
    int expected;
};

// Hand-worked swap lists; the comment gives the list before the backward negamax.
constexpr SeeCase SEE_CASES[] = {
    // 9: a pawn takes an undefended queen.
    {"pawn takes undefended queen", "4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1", "e4", "d5", 900},
    // 1, 8: the queen is lost for a pawn.
    {"queen takes defended pawn", "4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", "d1", "d5", -800},
    // 5, 0, 5: the rook behind the capturing rook is found through the capturer.
    {"x-ray behind the capturing rook", "3rk3/8/8/3r4/8/8/3R4/3RK3 w - - 0 1", "d2", "d5", 500},
    // 1, 98: a king counts 99.
    {"king takes defended pawn", "4k3/8/8/8/2p5/3p4/4K3/8 w - - 0 1", "e2", "d3", -9800},
    // 3, 2: rook for knight when nothing stands behind the black queen...
    {"rook takes knight defended by queen", "7k/8/4q3/4n3/8/8/8/K3R3 w - - 0 1", "e1", "e5", -200},
    // 3, 2, 7: ...but a white rook behind the black queen joins the white side.
    {"x-ray through an enemy queen", "7k/4R3/4q3/4n3/8/8/8/K3R3 w - - 0 1", "e1", "e5", 300},
    // En passant counts the pawn although the target square is empty.
    {"en passant", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5", "d6", 100},
    // Black to move: the first recapture belongs to White, whatever stands on the from-square.
    {"black captures, white recaptures", "4k3/8/8/3r4/4P3/5P2/8/4K3 b - - 0 1", "d5", "e4", -400},
    // Bishop takes knight defended by a pawn, with a queen behind the bishop: 3, 0, 1.
    {"bishop trade with queen behind", "4k3/8/2p5/3n4/4B3/5Q2/8/4K3 w - - 0 1", "e4", "d5", 100},
    // Knight takes a pawn defended by a pawn and a knight, with two more white attackers:
    // 1, 2, -1, 4: the pawn recapture makes it -2.
    {"knight into pawn defence", "4k3/8/2p2n2/3p4/8/2N1N3/8/4K3 w - - 0 1", "c3", "d5", -200},
    // Two white queens tie; the one on the earlier ray (c3, a diagonal) goes first and uncovers
    // the b2 bishop before the d8 queen is needed: 3, 0, 5, 4, 1, 2, 3 gives 1. Taking them in
    // piece-list order (d8 first) would give 0.
    {"tied queens, earlier ray first", "3Q4/8/7k/8/r2n2rr/2Q5/1BN5/4K3 w - - 0 1", "c2", "d4", 100},
    // Every one of the eight lines out of e5 holds a slider: white Re1 (below), Qg3 (below right),
    // Bc3 (below left), Rh5 (right); black Bh8 (above right), Qb8 (above left), Re6 (above),
    // Ra5 (left). Each white piece in turn makes the first capture of the knight.
    {"all eight lines, rook first", "1q2k2b/8/4r3/r3n2R/8/2B3Q1/8/4R1K1 w - - 0 1", "e1", "e5", -200},
    {"all eight lines, bishop first", "1q2k2b/8/4r3/r3n2R/8/2B3Q1/8/4R1K1 w - - 0 1", "c3", "e5", 0},
    {"all eight lines, queen first", "1q2k2b/8/4r3/r3n2R/8/2B3Q1/8/4R1K1 w - - 0 1", "g3", "e5", -600},
    {"all eight lines, side rook first", "1q2k2b/8/4r3/r3n2R/8/2B3Q1/8/4R1K1 w - - 0 1", "h5", "e5", -200},
    // Batteries on both diagonals through e5: Qb2 behind Bc3, Bh8 behind Bg7.
    {"pawn takes into two batteries", "7b/6b1/8/4p3/3P4/2B5/1Q6/K6k w - - 0 1", "d4", "e5", 100},
    {"bishop takes into two batteries", "7b/6b1/8/4p3/3P4/2B5/1Q6/K6k w - - 0 1", "c3", "e5", 100},
    // Doubled rooks of both sides on the e-file, a bishop on the long diagonal behind nothing.
    {"pawn takes between doubled rooks", "k7/8/4r3/1B2r3/3Pn3/8/4R3/K3R3 w - - 0 1", "d4", "e5", 400},
    {"rook takes below doubled rooks", "k7/8/4r3/1B2r3/3Pn3/8/4R3/K3R3 w - - 0 1", "e2", "e4", -200},
    // Black captures from above on both diagonals: Qa7 behind Bb6; Re3 and the Qc1-Ra1 row below.
    {"black bishop takes before its queen", "4k3/q7/1b6/8/3N4/4R3/8/R1Q1K3 b - - 0 1", "b6", "d4", 300},
    {"black queen takes through its bishop", "4k3/q7/1b6/8/3N4/4R3/8/R1Q1K3 b - - 0 1", "a7", "d4", 300},
    // A black rook hidden behind the white one on the fifth rank, Rd1 behind Qd3.
    // Rxd5: 1, 4, 1, 8, -3 gives -3.
    {"enemy rook behind the capturing rook", "k7/8/8/1r1p2Rr/8/3Q4/8/3R2K1 w - - 0 1", "g5", "d5", -300},
    {"queen takes with its rook behind", "k7/8/8/1r1p2Rr/8/3Q4/8/3R2K1 w - - 0 1", "d3", "d5", -300},
};

TEST(SeeTest, WorkedExchanges) {
    // One work area for all cases: each call re-establishes it.
    See exchange;
    for (const SeeCase& c : SEE_CASES) {
        SCOPED_TRACE(c.name);
        Board board;
        board.inputFen(c.fen);
        const int type = std::string(c.name) == "en passant" ? D::EN_PASSANT_CAPTURE : D::ORDINARY_MOVE;
        int move = boardMove(board, c.from, c.to, type);
        if (type == D::EN_PASSANT_CAPTURE) move = Move::createMove(D::W_PAWN, sq(c.from), sq(c.to), D::B_PAWN, type, 0);
        EXPECT_EQ(exchange.see(board, move), c.expected);
    }
}

// One black defender of e5 on each of the eight lines in turn, two squares away (on c3 it stands
// behind the capturing pawn): d4xe5 wins the knight for the pawn, 200. Without the defender, 300.
TEST(SeeTest, DefenderOnEachLine) {
    struct LineCase {
        const char* line;
        const char* fen;
        int expected;
    };
    constexpr LineCase cases[] = {
        {"up right", "k7/6b1/8/4n3/3P4/8/8/7K w - - 0 1", 200},
        {"up left", "k7/2b5/8/4n3/3P4/8/8/7K w - - 0 1", 200},
        {"down right", "k7/8/8/4n3/3P4/6b1/8/7K w - - 0 1", 200},
        {"down left, behind the pawn", "k7/8/8/4n3/3P4/2b5/8/7K w - - 0 1", 200},
        {"up", "k7/4r3/8/4n3/3P4/8/8/7K w - - 0 1", 200},
        {"down", "k7/8/8/4n3/3P4/4r3/8/7K w - - 0 1", 200},
        {"right", "k7/8/8/4n1r1/3P4/8/8/7K w - - 0 1", 200},
        {"left", "k7/8/8/2r1n3/3P4/8/8/7K w - - 0 1", 200},
        {"a queen up right", "k7/6q1/8/4n3/3P4/8/8/7K w - - 0 1", 200},
        {"a queen left", "k7/8/8/2q1n3/3P4/8/8/7K w - - 0 1", 200},
        {"none", "k7/8/8/4n3/3P4/8/8/7K w - - 0 1", 300},
        {"a bishop on a rook's line", "k7/4b3/8/4n3/3P4/8/8/7K w - - 0 1", 300},
    };
    See exchange;
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.line);
        Board board;
        board.inputFen(c.fen);
        EXPECT_EQ(exchange.see(board, boardMove(board, "d4", "e5")), c.expected);
    }
}

TEST(SeeTest, NonCapturesScoreZero) {
    See exchange;
    Board board;
    board.inputFen("r3k3/1P6/8/8/8/8/8/4K2R w K - 0 1");
    EXPECT_EQ(exchange.see(board, boardMove(board, "h1", "h5")), 0);
    EXPECT_EQ(exchange.see(board, Move::createMove(D::W_KING, sq("e1"), sq("g1"), 0, D::SHORT_CASTLE, 0)), 0);
    EXPECT_EQ(exchange.see(board, Move::createMove(D::W_PAWN, sq("b7"), sq("b8"), 0, D::PROMOTION_QUEEN, 0)), 0);
    // A capturing promotion is scored by its captured piece only: 5 for the rook, then nothing.
    EXPECT_EQ(exchange.see(board, Move::createMove(D::W_PAWN, sq("b7"), sq("a8"), D::B_ROOK, D::PROMOTION_QUEEN, 0)),
              500);
}

// Far more attackers than a real game allows (promoted pieces stacked on every line): the lists and
// the swap list stay within their bounds and the answer is still an exchange value.
TEST(SeeTest, CrowdedSquareStaysInBounds) {
    See exchange;
    Board board;
    // Target d4 (black rook). White: rooks d1-d3 and a4-c4, bishops a1-c3 and e3-g1, knights c2 e2
    // b3 f3. Black: queens d5-d8, bishops a7-c5 and e5-h8, rooks e4-h4, knights b5 f5 c6 e6.
    board.inputFen("k2q3b/b2q2b1/1bnqnb2/1nbqbn2/RRRrrrrr/1NBRBN2/1BNRNB2/B2R2BK w - - 0 1");
    const int move = boardMove(board, "c2", "d4");
    const int result = exchange.see(board, move);
    EXPECT_EQ(result % 100, 0);
    EXPECT_GE(result, -9900);
    EXPECT_LE(result, 900);
    // Run twice: the work area is fully re-established by each call.
    EXPECT_EQ(exchange.see(board, move), result);
}

}  // namespace
