#include <gtest/gtest.h>

#include "board/Move.h"
#include "def/Definitions.h"

namespace {

using D = Definitions;

TEST(MoveTest, EncodingOfAPawnDoubleStep) {
    const int m = Move::createMove(D::W_PAWN, 20, 52, 0, 0, 0);
    EXPECT_EQ(m, 2054676);
    EXPECT_EQ(Move::fromIndex(m), 20);
    EXPECT_EQ(Move::toIndex(m), 52);
    EXPECT_EQ(Move::pieceMoving(m), D::W_PAWN);
    EXPECT_EQ(Move::capture(m), 0);
    EXPECT_EQ(Move::moveType(m), 0);
}

TEST(MoveTest, BlackKnightTakesQueen) {
    const int m = Move::createMove(D::B_KNIGHT, 118, 85, D::W_QUEEN, 0, 0);
    EXPECT_EQ(Move::pieceMoving(m), -5);
    EXPECT_EQ(Move::capture(m), 2);
    EXPECT_EQ(Move::moveType(m), 0);
    EXPECT_EQ((m >> 14) & 15, 2);
    EXPECT_EQ((m >> 18) & 15, 9);
    EXPECT_NE(m, 0);
}

TEST(MoveTest, CoordinateTexts) {
    struct Case {
        int move;
        const char* text;
    };
    const Case cases[] = {
        {Move::createMove(D::W_PAWN, 20, 52, 0, 0, 0), "e2e4"},
        {Move::createMove(D::W_KING, 4, 6, 0, D::SHORT_CASTLE, 0), "e1g1"},
        {Move::createMove(D::B_KING, 116, 114, 0, D::LONG_CASTLE, 0), "e8c8"},
        {Move::createMove(D::W_PAWN, 68, 83, D::B_PAWN, D::EN_PASSANT_CAPTURE, 0), "e5d6"},
        {Move::createMove(D::W_PAWN, 96, 112, 0, D::PROMOTION_QUEEN, 0), "a7a8q"},
        {Move::createMove(D::W_PAWN, 96, 113, D::B_ROOK, D::PROMOTION_ROOK, 0), "a7b8r"},
        {Move::createMove(D::B_PAWN, 17, 0, D::W_ROOK, D::PROMOTION_BISHOP, 0), "b2a1b"},
        {Move::createMove(D::B_PAWN, 17, 0, D::W_ROOK, D::PROMOTION_KNIGHT, 0), "b2a1n"},
        // An ordinary type on the last rank, which no generator writes, has no letter.
        {Move::createMove(D::W_PAWN, 96, 112, 0, 0, 0), "a7a8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Move::inputNotation(c.move), c.text);
    }
    EXPECT_EQ(Move::moveType(cases[4].move), 4);
}

TEST(MoveTest, SquareNames) {
    EXPECT_EQ(Move::positionToString(0), "a1");
    EXPECT_EQ(Move::positionToString(119), "h8");
    EXPECT_EQ(Move::positionToString(52), "e4");
    EXPECT_EQ(Move::positionToString(112), "a8");
}

}  // namespace
