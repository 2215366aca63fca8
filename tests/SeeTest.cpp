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
