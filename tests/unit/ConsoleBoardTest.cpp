#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "board/Board.h"
#include "main/ConsoleBoard.h"
#include "main/Uci.h"

namespace {

const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Everything a later command reads from the board: the position, both keys, the history of the
// moves played and the lists.
void expectSameBoard(const Board& actual, const Board& expected) {
    EXPECT_EQ(actual.getFen(), expected.getFen());
    EXPECT_EQ(actual.zobristKey, expected.zobristKey);
    EXPECT_EQ(actual.pawnZobristKey, expected.pawnZobristKey);
    EXPECT_EQ(actual.historyIndex, expected.historyIndex);
    for (int i = 0; i < expected.historyIndex; ++i) {
        EXPECT_EQ(actual.history[i], expected.history[i]);
        EXPECT_EQ(actual.zobristHistory[i], expected.zobristHistory[i]);
    }
    EXPECT_EQ(actual.consistencyFault(), "");
}

TEST(ConsoleBoardTest, PlayedLineCanBeTakenBackMoveByMove) {
    const std::vector<std::string> line = {"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "g8f6", "e1g1"};
    Board replay;
    replay.inputFen(START_FEN);
    std::vector<int> moves;
    for (const std::string& m : line) {
        moves.push_back(Uci::receiveMove(m, replay));
        replay.makeMove(moves.back());
    }
    Board board;
    board.inputFen(START_FEN);
    ASSERT_EQ(ConsoleBoard::playMoves(board, "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1g1"), "");
    expectSameBoard(board, replay);
    // The history came along with the position: taking the moves back ends at the start.
    for (auto m = moves.rbegin(); m != moves.rend(); ++m) board.unmakeMove(*m);
    Board start;
    start.inputFen(START_FEN);
    expectSameBoard(board, start);
}

TEST(ConsoleBoardTest, RefusedLineLeavesTheBoardAsItWas) {
    struct Case {
        const char* line;
        const char* named;
    };
    const Case cases[] = {
        {"g1f3 b8c6 f1b5 a7a6 b5c7", "\"b5c7\""}, {"g1f3 g1f3", "\"g1f3\""}, {"e1e3 ", "\"e1e3\""}, {"0000", "\"0000\""},
        {"", "one or more moves"},                {"   ", "one or more moves"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Board board;
        board.inputFen(START_FEN);
        ASSERT_EQ(ConsoleBoard::playMoves(board, "e2e4 e7e5"), "");
        const Board before = board;
        const std::string refused = ConsoleBoard::playMoves(board, c.line);
        EXPECT_NE(refused.find(c.named), std::string::npos) << refused;
        expectSameBoard(board, before);
    }
}

TEST(ConsoleBoardTest, DiagramReadsEveryPieceLetterAndEmptyRun) {
    Board board;
    board.inputFen("r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4");
    EXPECT_EQ(ConsoleBoard::diagram(board),
              "8  r . b q k b . r\n"
              "7  p p p p . p p p\n"
              "6  . . n . . n . .\n"
              "5  . . . . p . . Q\n"
              "4  . . B . P . . .\n"
              "3  . . . . . . . .\n"
              "2  P P P P . P P P\n"
              "1  R N B . K . N R\n"
              "   a b c d e f g h\n"
              "\n"
              "White to move\n"
              "FEN: r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4\n" +
                  [&] {
                      char key[40];
                      std::snprintf(key, sizeof key, "Key: %016llx\n",
                                    static_cast<unsigned long long>(static_cast<std::uint64_t>(board.zobristKey)));
                      return std::string(key);
                  }());
}

}  // namespace
