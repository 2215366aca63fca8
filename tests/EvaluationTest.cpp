#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "board/Board.h"
#include "board/Evaluation.h"
#include "main/Settings.h"

namespace {

const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Both tables belong to the Settings singleton, so entries from one test are still there in the
// next. A hit in the evaluation table can end evaluate early and leave the static attack maps and
// passers of some other position in place.
void clearCaches() {
    Settings::getInstance().getEvalHash().clear();
    Settings::getInstance().getPawnHash().clear();
}

// Runs printEval with standard output captured.
std::string report(const Board& board, int* result = nullptr) {
    std::ostringstream captured;
    std::streambuf* old = std::cout.rdbuf(captured.rdbuf());
    const int value = Evaluation::printEval(board);
    // std::cout has to get its own buffer back before captured is destroyed, or later output would
    // go through a dangling pointer.
    std::cout.rdbuf(old);
    if (result) *result = value;
    return captured.str();
}

}  // namespace

TEST(EvaluationTest, StartPositionReportIsExact) {
    Board board;
    board.inputFen(START_FEN);
    int value = 0;
    const std::string text = report(board, &value);
    // Each side adds up to 4075 - 112 - 13 = 3950, and White, being on move, gets 10 more for
    // tempo. Passed pawns and the draw adjustment are reported as a total alone, hence the dashes.
    const std::string expected =
        "                   White Black Total\n"
        "Material..........  4075  4075     0\n"
        "Positioning.......  -112  -112     0\n"
        "Trapped...........     0     0     0\n"
        "Mobility..........   -13   -13     0\n"
        "Pawn structure....     0     0     0\n"
        "Passed pawns......     -     -     0\n"
        "King attacked.....     0     0     0\n"
        "King defense......     0     0     0\n"
        "Tropism...........     0     0     0\n"
        "Hung pieces.......     0     0     0\n"
        "Tempo.............    10     0    10\n"
        "\n"
        "Total eval........  3960  3950    10\n"
        "Adjusted to draw..     -     -     0\n"
        "Final eval........     -     -    10\n";
    EXPECT_EQ(text, expected);
    EXPECT_EQ(value, 10);
}
