#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "board/Board.h"
#include "transtable/Zobrist.h"

namespace {

// Plays coordinate moves from the list of legal moves; fails the test when one is missing.
void play(Board& board, const std::vector<std::string>& moves) {
    for (const std::string& text : moves) {
        Move list[256];
        const int n = board.gen_allLegalMoves(list, 0);
        int found = 0;
        for (int i = 0; i < n; ++i)
            if (Move::inputNotation(list[i].move) == text) found = list[i].move;
        ASSERT_NE(found, 0) << text;
        board.makeMove(found);
    }
}

TEST(ZobristTest, FirstDrawnKeyIsTheSideKey) { EXPECT_EQ(static_cast<std::uint64_t>(Zobrist::SIDE), 0x44873BBF343C1D27ULL); }

TEST(ZobristTest, EngineKeysAreNeverNegativeAndOffBoardEntriesAreZero) {
    for (int sq = 0; sq < 120; ++sq) {
        const bool off = (sq & 0x88) != 0;
        for (int kind = 0; kind < 6; ++kind)
            for (int colour = 0; colour < 2; ++colour) {
                if (off) {
                    EXPECT_EQ(Zobrist::PIECES[kind][colour][sq], 0);
                } else {
                    EXPECT_GT(Zobrist::PIECES[kind][colour][sq], 0);
                }
            }
        if (off) {
            EXPECT_EQ(Zobrist::EN_PASSANT[sq], 0);
        }
    }
}

TEST(ZobristTest, StartPositionKeys) {
    Board board;
    board.setupStart();
    EXPECT_EQ(static_cast<std::uint64_t>(board.zobristKey), 0x0AF1CE182BCAF2ADULL);
    EXPECT_EQ(static_cast<std::uint64_t>(board.pawnZobristKey), 0x4714A1425BC5828EULL);
    EXPECT_EQ(Zobrist::getZobristKey(board), board.zobristKey);
    EXPECT_EQ(Zobrist::getPawnZobristKey(board), board.pawnZobristKey);
    std::int64_t pawns = 0;
    for (int f = 0; f < 8; ++f) pawns ^= Zobrist::PIECES[5][0][16 + f] ^ Zobrist::PIECES[5][1][96 + f];
    EXPECT_EQ(board.pawnZobristKey, pawns);
}

TEST(ZobristTest, PolyglotKeys) {
    struct Case {
        std::vector<std::string> moves;
        std::uint64_t key;
    };
    const Case cases[] = {
        {{}, 0x463B96181691FC9CULL},
        {{"e2e4"}, 0x823C9B50FD114196ULL},
        {{"e2e4", "d7d5", "e4e5", "f7f5"}, 0x22A48B5A8E47FF78ULL},
        {{"e2e4", "d7d5", "e4e5", "f7f5", "e1e2"}, 0x652A607CA3F242C1ULL},
        {{"e2e4", "d7d5", "e4e5", "f7f5", "e1e2", "e8f7"}, 0x00FDD303C946BDD9ULL},
        {{"a2a4", "b7b5", "h2h4", "b5b4", "c2c4"}, 0x3C8123EA7B067637ULL},
        {{"a2a4", "b7b5", "h2h4", "b5b4", "c2c4", "b4c3", "a1a3"}, 0x5C3F9B829B279560ULL},
    };
    EXPECT_EQ(Zobrist::polyglotRandoms[0], 0x9D39247E33776D41ULL);
    EXPECT_EQ(Zobrist::polyglotRandoms[780], 0xF8D626AAAF278509ULL);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.moves));
        Board board;
        board.setupStart();
        play(board, c.moves);
        EXPECT_EQ(static_cast<std::uint64_t>(Zobrist::getPolyglotZobristKey(board)), c.key);
    }
}

TEST(ZobristTest, UnusableEnPassantSquareChangesOnlyTheEngineKey) {
    Board with;
    Board without;
    with.inputFen("4k3/8/8/8/4P3/8/8/4K3 b - e3 0 1");
    without.inputFen("4k3/8/8/8/4P3/8/8/4K3 b - - 0 1");
    EXPECT_NE(with.zobristKey, without.zobristKey);
    EXPECT_EQ(Zobrist::getPolyglotZobristKey(with), Zobrist::getPolyglotZobristKey(without));
}

TEST(ZobristTest, NullMoveKeepsTheIncrementalKeyEqualToTheKeyFromScratch) {
    Board board;
    board.inputFen("rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 2");
    board.makeMove(Move::createMove(Definitions::B_PAWN, 101, 69, 0, 0, 0));  // f7f5: en-passant square f6
    board.nullmoveToggle();
    EXPECT_EQ(board.zobristKey, Zobrist::getZobristKey(board));
    board.nullmoveToggle();
    EXPECT_EQ(board.zobristKey, Zobrist::getZobristKey(board));
}

}  // namespace
