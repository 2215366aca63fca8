// The win-draw-loss model behind UCI_ShowWDL: shares that add up, move the right way with the
// score, and the certain results of mates and the endgame tables.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "board/Board.h"
#include "board/Move.h"
#include "def/Definitions.h"
#include "engine/SearchTypes.h"
#include "engine/Tablebases.h"
#include "engine/WinRateModel.h"

namespace {

std::string text(const WinDrawLoss& c) {
    return std::to_string(c.win) + " " + std::to_string(c.draw) + " " + std::to_string(c.loss);
}

// Every phase (below, at and past the knots' range) and every score the search gives short of
// a mate or a table's result: the shares are permille that add up to 1000, the win share never
// falls and the loss share never rises as the score rises, and a score and its negative nearly
// mirror each other (the move in hand tips them a little).
TEST(WinRateModelTest, SharesAddUpAndFollowTheScore) {
    for (int phase = 0; phase <= WinRateModel::PHASE_KNOTS.back() + 20; ++phase) {
        SCOPED_TRACE(phase);
        WinDrawLoss before = WinRateModel::wdl(-Tablebases::WIN_THRESHOLD + 1, phase);
        for (int score = -Tablebases::WIN_THRESHOLD + 1; score < Tablebases::WIN_THRESHOLD; ++score) {
            const WinDrawLoss c = WinRateModel::wdl(score, phase);
            ASSERT_GE(c.win, 0) << score;
            ASSERT_GE(c.draw, 0) << score;
            ASSERT_GE(c.loss, 0) << score;
            ASSERT_EQ(c.win + c.draw + c.loss, 1000) << score;
            ASSERT_GE(c.win, before.win) << score;
            ASSERT_LE(c.loss, before.loss) << score;
            const WinDrawLoss mirrored = WinRateModel::wdl(-score, phase);
            ASSERT_LE(std::abs(c.win - mirrored.loss), 20) << score;
            before = c;
        }
        // An even score is no certain result, and a big one all but decides the game.
        const WinDrawLoss even = WinRateModel::wdl(0, phase);
        EXPECT_GT(even.draw, 0);
        EXPECT_LT(even.win, 500);
        EXPECT_EQ(text(WinRateModel::wdl(4000, phase)), "1000 0 0");
        EXPECT_EQ(text(WinRateModel::wdl(-4000, phase)), "0 0 1000");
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
        for (const int phase : {0, 1, 40, 78, 400})
            EXPECT_EQ(text(WinRateModel::wdl(c.score, phase, c.tablebaseRoot)), c.shares);
    }
    // 0 from the search itself is an even game, not a certain draw.
    EXPECT_NE(text(WinRateModel::wdl(0, 1)), "0 1000 0");
    EXPECT_NE(text(WinRateModel::wdl(0, 120)), "0 1000 0");
    // Just short of the tables' range the model still speaks.
    EXPECT_EQ(WinRateModel::wdl(Tablebases::WIN_THRESHOLD - 1, 40).win, 1000);
}

// The phase is the position's move number, as the host's position line gives it.
TEST(WinRateModelTest, PhaseOfAPosition) {
    struct Case {
        const char* fen;
        int phase;
    };
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 1},
        {"8/8/8/4k3/8/8/8/3QK3 w - - 0 57", 57},
        {"4k3/pp6/8/8/8/8/6N1/3RK3 b - - 3 140", 140},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        Board board;
        board.inputFen(c.fen);
        EXPECT_EQ(WinRateModel::phase(board), c.phase);
    }
    // After a black move the number goes up.
    Board board;
    board.setupStart();
    board.makeMove(Move::createMove(Definitions::W_PAWN, 0x14, 0x34, 0, 0, 0));
    EXPECT_EQ(WinRateModel::phase(board), 1);
    board.makeMove(Move::createMove(Definitions::B_PAWN, 0x64, 0x44, 0, 0, 0));
    EXPECT_EQ(WinRateModel::phase(board), 2);
}

}  // namespace
