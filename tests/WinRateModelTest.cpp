// The win-draw-loss model behind UCI_ShowWDL: shares that add up, move the right way with the
// score, and the certain results of mates and the endgame tables.

#include <gtest/gtest.h>

#include <string>

#include "board/Board.h"
#include "engine/SearchTypes.h"
#include "engine/Tablebases.h"
#include "engine/WinRateModel.h"

namespace {

std::string text(const WinDrawLoss& c) {
    return std::to_string(c.win) + " " + std::to_string(c.draw) + " " + std::to_string(c.loss);
}

// Every material (below, at and past the knots' range) and every score the search gives short of
// a mate or a table's result: the shares are permille that add up to 1000, the win share never
// falls and the loss share never rises as the score rises, and a score and its negative mirror
// each other.
TEST(WinRateModelTest, SharesAddUpAndFollowTheScore) {
    for (int material = 0; material <= 90; ++material) {
        SCOPED_TRACE(material);
        WinDrawLoss before = WinRateModel::wdl(-Tablebases::WIN_THRESHOLD + 1, material);
        for (int score = -Tablebases::WIN_THRESHOLD + 1; score < Tablebases::WIN_THRESHOLD; ++score) {
            const WinDrawLoss c = WinRateModel::wdl(score, material);
            ASSERT_GE(c.win, 0) << score;
            ASSERT_GE(c.draw, 0) << score;
            ASSERT_GE(c.loss, 0) << score;
            ASSERT_EQ(c.win + c.draw + c.loss, 1000) << score;
            ASSERT_GE(c.win, before.win) << score;
            ASSERT_LE(c.loss, before.loss) << score;
            const WinDrawLoss mirrored = WinRateModel::wdl(-score, material);
            ASSERT_EQ(c.win, mirrored.loss) << score;
            ASSERT_EQ(c.draw, mirrored.draw) << score;
            before = c;
        }
        // An even score is no certain result, and a big one all but decides the game.
        const WinDrawLoss even = WinRateModel::wdl(0, material);
        EXPECT_GT(even.draw, 0);
        EXPECT_LT(even.win, 500);
        EXPECT_EQ(text(WinRateModel::wdl(4000, material)), "1000 0 0");
        EXPECT_EQ(text(WinRateModel::wdl(-4000, material)), "0 0 1000");
    }
}

// Mates and the tables' results are certain; a drawn score of 0 is a draw only when it is the
// tables' verdict on the root.
TEST(WinRateModelTest, CertainResults) {
    const int tbWin = Tablebases::WIN_SCORE - 7;  // a table win 7 plies from its conversion
    struct Case {
        int score;
        bool tablebaseRoot;
        const char* shares;
    };
    const Case cases[] = {
        {Search::MATE_IN_ONE, false, "1000 0 0"},
        {Search::MATE_SCORE - 40, false, "1000 0 0"},
        {Search::MATE_THRESHOLD, false, "1000 0 0"},
        {-Search::MATE_SCORE, false, "0 0 1000"},  // mated at the root: "score mate 0"
        {-Search::MATE_SCORE + 1, false, "0 0 1000"},
        {-Search::MATE_THRESHOLD, false, "0 0 1000"},
        {tbWin, false, "1000 0 0"},                   // a table win met inside the search
        {Tablebases::WIN_THRESHOLD, false, "1000 0 0"},
        {-tbWin, false, "0 0 1000"},
        {-Tablebases::WIN_THRESHOLD, false, "0 0 1000"},
        {tbWin, true, "1000 0 0"},                    // the root's result
        {-tbWin, true, "0 0 1000"},
        {0, true, "0 1000 0"},
        {Search::MATE_IN_ONE, true, "1000 0 0"},      // a mate the search found in a table win
        {-Search::MATE_SCORE + 2, true, "0 0 1000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        for (const int material : {0, 9, 40, 78}) EXPECT_EQ(text(WinRateModel::wdl(c.score, material, c.tablebaseRoot)), c.shares);
    }
    // 0 from the search itself is an even game, not a certain draw.
    EXPECT_NE(text(WinRateModel::wdl(0, 78)), "0 1000 0");
    EXPECT_NE(text(WinRateModel::wdl(0, 9)), "0 1000 0");
    // Just short of the tables' range the model still speaks.
    EXPECT_EQ(WinRateModel::wdl(Tablebases::WIN_THRESHOLD - 1, 40).win, 1000);
}

TEST(WinRateModelTest, MaterialOfBothSides) {
    struct Case {
        const char* fen;
        int material;
    };
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 78},
        {"8/8/8/4k3/8/8/8/3QK3 w - - 0 1", 9},
        {"8/8/8/8/8/8/8/K6k w - - 0 1", 0},
        {"4k3/pp6/8/8/8/8/6N1/3RK3 b - - 0 1", 10},  // two pawns, a knight, a rook
        {"4k3/8/8/8/8/8/8/QQQQK3 w - - 0 1", 36},     // promoted queens count as queens
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        Board board;
        board.inputFen(c.fen);
        EXPECT_EQ(WinRateModel::material(board), c.material);
    }
}

}  // namespace
