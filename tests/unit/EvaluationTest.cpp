#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "board/Board.h"
#include "board/Evaluation.h"
#include "SuitePositions.h"
#include "transtable/EvalTable.h"
#include "transtable/PawnTable.h"
#include "test/Tests.h"
#include <vector>

namespace {

const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

struct Row {
    int white = 0;
    int black = 0;
    int total = 0;
};

// The report as rows by name ("Material", "Passed pawns", ...); a "-" column reads as 0.
std::map<std::string, Row> rows(const std::string& text) {
    std::map<std::string, Row> result;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const std::string::size_type dots = line.find("..");
        if (dots == std::string::npos) continue;
        const std::string name = line.substr(0, dots);
        std::istringstream words(line.substr(line.find_last_of('.') + 1));
        std::string w, b, t;
        words >> w >> b >> t;
        const auto number = [](const std::string& s) { return s == "-" ? 0 : std::stoi(s); };
        result[name] = {number(w), number(b), number(t)};
    }
    return result;
}

enum Column { WHITE, BLACK, TOTAL };

struct RowCase {
    const char* what;
    const char* fen;
    const char* row;
    Column column;
    int expected;
};

}  // namespace

// Every test evaluates with an evaluator of its own over tables of its own.
class EvaluationTest : public testing::Test {
protected:
    EvalTable evalTable{1};
    PawnTable pawnTable{1};
    Evaluation evaluation{evalTable, pawnTable};

    void clearCaches() {
        evalTable.clear();
        pawnTable.clear();
    }

    // Runs printEval with standard output captured.
    std::string report(const Board& board, int* result = nullptr) {
        std::ostringstream captured;
        std::streambuf* old = std::cout.rdbuf(captured.rdbuf());
        const int value = evaluation.printEval(board);
        std::cout.rdbuf(old);
        if (result) *result = value;
        return captured.str();
    }

    Row row(const std::string& fen, const std::string& name) {
        Board board;
        board.inputFen(fen);
        const std::map<std::string, Row> r = rows(report(board));
        const auto it = r.find(name);
        if (it == r.end()) {
            ADD_FAILURE() << "no row " << name;
            return {};
        }
        return it->second;
    }

    // Sets up `fen` and evaluates it from cold caches, so that the working state is this position's.
    void evaluateCold(Board& board, const std::string& fen) {
        board.inputFen(fen);
        clearCaches();
        evaluation.evaluate(board);
    }

    void checkRows(const std::vector<RowCase>& cases) {
        for (const RowCase& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ": " + c.fen);
            const Row r = row(c.fen, c.row);
            const int got = c.column == WHITE ? r.white : c.column == BLACK ? r.black : r.total;
            EXPECT_EQ(got, c.expected);
        }
    }
};

TEST_F(EvaluationTest, StartPositionReportIsExact) {
    Board board;
    board.inputFen(START_FEN);
    int value = 0;
    const std::string text = report(board, &value);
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

TEST_F(EvaluationTest, StartPositionWithBlackToMove) {
    Board board;
    board.inputFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1");
    int value = 0;
    const std::map<std::string, Row> r = rows(report(board, &value));
    EXPECT_EQ(r.at("Tempo").white, 0);
    EXPECT_EQ(r.at("Tempo").black, 10);
    EXPECT_EQ(r.at("Tempo").total, -10);
    EXPECT_EQ(r.at("Final eval").total, -10);
    EXPECT_EQ(value, 10);
    clearCaches();
    EXPECT_EQ(evaluation.evaluate(board), 10);
}

TEST_F(EvaluationTest, FormatOfWideNumbers) {
    // Eight queens against a bare king: the material column needs more than five characters.
    Board board;
    board.inputFen("QQQQ4/QQQQ4/8/8/8/8/8/4K2k b - - 0 1");
    const std::string text = report(board);
    EXPECT_NE(text.find("Material..........  7800     0  7800\n"), std::string::npos) << text;
    board.inputFen("qqqqqqqq/qqrrrr2/8/8/8/8/8/4K2k w - - 0 1");
    const std::string wide = report(board);
    EXPECT_NE(wide.find("Material..........     0 11750 -11750\n"), std::string::npos) << wide;
}

// ---------------------------------------------------------------------------------------------
// Phase, material and draws

TEST_F(EvaluationTest, GamePhase) {
    struct Case {
        const char* fen;
        int phase;
    };
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0},
        {"r3k3/pppppppp/8/8/8/8/PPPPPPPP/R3K3 w - - 0 1", 171},
        {"4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1", 256},
        {"r2qk3/8/8/8/8/8/8/R2QK3 w - - 0 1", 43},             // 12
        {"rn1qk1nr/8/8/8/8/8/8/RN1QK1NR w - - 0 1", 43},       // 20
        {"rnbqk1nr/8/8/8/8/8/8/RN1QK1NR w - - 0 1", 0},        // 21
        {"rn2k3/8/8/8/8/8/8/RN2K3 w - - 0 1", 171},            // 6
        {"4k3/8/8/8/8/8/8/QQ2K3 w - - 0 1", 171},              // 8, promoted queens count
        {"4k3/8/8/8/8/8/8/QQB1K3 w - - 0 1", 43},              // 9
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        Board board;
        board.inputFen(c.fen);
        EXPECT_EQ(Evaluation::getGamePhase(board), c.phase);
    }
}

TEST_F(EvaluationTest, DrawByMaterial) {
    struct Case {
        const char* fen;
        bool whole;
        bool white;
        bool black;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", true, true, true},
        {"4k3/8/8/8/8/8/8/2B1K3 w - - 0 1", true, true, true},
        {"4kn2/8/8/8/8/8/8/2B1K3 w - - 0 1", true, true, true},
        {"3nkn2/8/8/8/8/8/8/1N2K1N1 w - - 0 1", true, true, true},
        {"4k3/8/8/8/8/8/8/1N2K1N1 w - - 0 1", true, true, true},
        {"4k3/8/8/8/8/8/8/2B1K1N1 w - - 0 1", false, false, true},
        {"4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", false, false, true},
        {"4k3/8/8/8/8/8/8/1NN1K1N1 w - - 0 1", false, false, true},
        {"4k3/7p/8/8/8/8/8/4K3 w - - 0 1", false, true, false},
        {"4k3/8/8/8/8/8/8/3RK3 w - - 0 1", false, false, true},
        {"3qk3/8/8/8/8/8/8/4K3 w - - 0 1", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        Board board;
        board.inputFen(c.fen);
        EXPECT_EQ(Evaluation::drawByMaterial(board, 0), c.whole);
        EXPECT_EQ(Evaluation::drawByMaterial(board, 1), c.white);
        EXPECT_EQ(Evaluation::drawByMaterial(board, -1), c.black);
    }
}

TEST_F(EvaluationTest, MaterialDrawsScoreZeroAndAreNotStored) {
    const char* const fens[] = {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "4k3/8/8/8/8/8/8/2B1K3 b - - 0 1",
                                "4k3/8/8/8/8/8/8/1N2K1N1 w - - 0 1", "4kn2/8/8/8/8/8/8/2B1K3 w - - 0 1"};
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        Board board;
        board.inputFen(fen);
        clearCaches();
        EXPECT_EQ(evaluation.evaluate(board), 0);
        EXPECT_EQ(evalTable.probeEval(board.zobristKey), EvalTable::EVAL_MISS);
        int value = -1;
        EXPECT_EQ(report(board, &value), "Drawn by material: eval is 0\n");
        EXPECT_EQ(value, 0);
    }
}

TEST_F(EvaluationTest, DrawProbability) {
    struct Case {
        const char* what;
        const char* fen;  // evaluated first, which sets the phase
        int eval;
        int expected;
    };
    const Case cases[] = {
        {"opposite bishops", "2b1k3/pp6/8/8/8/8/PP6/2B1K3 w - - 0 1", 101, 80},
        {"opposite bishops, black ahead", "2b1k3/pp6/8/8/8/8/PP6/2B1K3 w - - 0 1", -101, -80},
        {"opposite bishops, small", "2b1k3/pp6/8/8/8/8/PP6/2B1K3 w - - 0 1", 1, 0},
        {"bishops on one colour", "4kb2/pp6/8/8/8/8/PP6/2B1K3 w - - 0 1", 101, 101},
        {"opposite bishops, five pawns", "2b1k3/pp6/8/8/8/8/PPPPP3/2B1K3 w - - 0 1", 101, 101},
        {"opposite bishops, counter 21", "2b1k3/pp6/8/8/8/8/PP6/2B1K3 w - - 21 40", 101, 79},
        {"lone bishop ahead", "4k3/p7/8/8/8/8/8/2B1K3 w - - 0 1", 300, 0},
        {"lone bishop behind", "4k3/p7/8/8/8/8/8/2B1K3 w - - 0 1", -300, -300},
        {"knights ahead", "4k3/p7/8/8/8/8/8/1N2KN2 w - - 0 1", 300, 0},
        {"counter 20", "r3k3/pppp4/8/8/8/8/PPPP4/R3K3 w - - 20 40", 200, 200},
        {"counter 21", "r3k3/pppp4/8/8/8/8/PPPP4/R3K3 w - - 21 40", 200, 198},
        {"counter 60, opening", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 60 40", 200, 120},
        {"counter 60, negative", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 60 40", -201, -120},
        {"counter 99", "4k3/pppp4/8/8/8/8/PPPP4/4K3 w - - 99 40", 1000, 210},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.fen);
        Board board;
        evaluateCold(board, c.fen);
        EXPECT_EQ(evaluation.drawProbability(board, c.eval), c.expected);
    }
}

TEST_F(EvaluationTest, ReportShowsTheDrawAdjustment) {
    Board board;
    board.inputFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 60 40");
    const std::map<std::string, Row> r = rows(report(board));
    EXPECT_EQ(r.at("Total eval").total, 10);
    EXPECT_EQ(r.at("Adjusted to draw").total, 4);
    EXPECT_EQ(r.at("Final eval").total, 6);
}

// ---------------------------------------------------------------------------------------------
// Piece placement

TEST_F(EvaluationTest, TrappedPatterns) {
    struct Case {
        const char* what;
        const char* fen;
        int white;
        int black;
    };
    const Case cases[] = {
        {"start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0, 0},
        {"knight a7", "4k3/Np6/2p5/8/8/8/8/4K3 w - - 0 1", -100, 0},
        {"knight h7", "4k3/6pN/5p2/8/8/8/8/4K3 w - - 0 1", -100, 0},
        {"knight a8, pawn a7", "N3k3/p7/8/8/8/8/8/4K3 w - - 0 1", -50, 0},
        {"knight a8, pawn c7", "N3k3/2p5/8/8/8/8/8/4K3 w - - 0 1", -50, 0},
        {"knight h8, pawn f7", "4k2N/5p2/8/8/8/8/8/4K3 w - - 0 1", -50, 0},
        {"bishop a7, b6 and c7", "4k3/B1p5/1p6/8/8/8/8/4K3 w - - 0 1", -150, 0},
        {"bishop a7, b6", "4k3/B7/1p6/8/8/8/8/4K3 w - - 0 1", -100, 0},
        {"bishop a7, c7 only", "4k3/B1p5/8/8/8/8/8/4K3 w - - 0 1", 0, 0},
        {"bishop b8, c7 and b6", "1B2k3/2p5/1p6/8/8/8/8/4K3 w - - 0 1", -150, 0},
        {"bishop h7, g6", "4k3/7B/6p1/8/8/8/8/4K3 w - - 0 1", -100, 0},
        {"bishop g8, f7 and g6", "4k1B1/5p2/6p1/8/8/8/8/4K3 w - - 0 1", -150, 0},
        {"bishop a6, b5", "4k3/8/B7/1p6/8/8/8/4K3 w - - 0 1", -100, 0},
        {"bishop h6, g5", "4k3/8/7B/6p1/8/8/8/4K3 w - - 0 1", -100, 0},
        {"rooks g2 and h1, king g1", "4k3/8/8/8/8/8/6R1/6KR w - - 0 1", -50, 0},
        {"rook h2, king f1", "4k3/8/8/8/8/8/7R/5K2 w - - 0 1", -50, 0},
        {"rook a1, king b1", "4k3/8/8/8/8/8/8/RK6 w - - 0 1", -50, 0},
        {"rook a2, king c1", "4k3/8/8/8/8/8/R7/2K5 w - - 0 1", -50, 0},
        {"rook h1, king e1", "4k3/8/8/8/8/8/8/4K2R w - - 0 1", 0, 0},
        {"d2 blocked, bishop c1", "4k3/8/8/8/8/3n4/3P4/2B1K3 w - - 0 1", -50, 0},
        {"d2 blocked", "4k3/8/8/8/8/3n4/3P4/4K3 w - - 0 1", -20, 0},
        {"e2 blocked, bishop f1", "4k3/8/8/8/8/4P3/4P3/4KB2 w - - 0 1", -50, 0},
        // The black patterns, as the colour reflections of the white ones.
        {"black knight a2", "4k3/8/8/8/8/2P5/nP6/4K3 b - - 0 1", 0, -100},
        {"black knight h1, pawn h2", "4k3/8/8/8/8/8/7P/4K2n b - - 0 1", 0, -50},
        {"black bishop a2, b3 and c2", "4k3/8/8/8/8/1P6/b1P5/4K3 b - - 0 1", 0, -150},
        {"black bishop g1, f2", "4k3/8/8/8/8/8/5P2/4K1b1 b - - 0 1", 0, -100},
        {"black bishop h3, g4", "4k3/8/8/8/6P1/7b/8/4K3 b - - 0 1", 0, -100},
        {"black rooks g7 and h8, king g8", "6kr/6r1/8/8/8/8/8/4K3 b - - 0 1", 0, -50},
        {"black rook b7, king b8", "1k6/1r6/8/8/8/8/8/4K3 b - - 0 1", 0, -50},
        {"e7 blocked, bishop f8", "4kb2/4p3/4N3/8/8/8/8/4K3 b - - 0 1", 0, -50},
        {"both sides", "4k3/B1p5/1p6/8/8/1P6/b1P5/4K3 w - - 0 1", -150, -150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.fen);
        Board board;
        board.inputFen(c.fen);
        EXPECT_EQ(Evaluation::w_trapped(board), c.white);
        EXPECT_EQ(Evaluation::b_trapped(board), c.black);
    }
}

TEST_F(EvaluationTest, PositioningBonuses) {
    const int kingG1 = Evaluation::KING_POS_ENDING[6];
    const int kingG8 = Evaluation::KING_POS_ENDING[118];
    checkRows({
        // Opening tables: pawns -10, knight d5 20, bishops -30 + pair 50, rooks -12, queen -10,
        // king 0; the d5 knight's outpost adds 10 per supporting pawn (c3 and c4 both hold 0).
        {"outpost, two pawns", "rnbqkbnr/pppppppp/8/3N4/2P1P3/8/PP1P1PPP/R1BQKB1R w KQkq - 0 1", "Positioning",
         WHITE, 28},
        {"outpost, e4 only", "rnbqkbnr/pppppppp/8/3N4/4P3/2P5/PP1P1PPP/R1BQKB1R w KQkq - 0 1", "Positioning",
         WHITE, 18},
        // Ending tables: rooks 0 on every square, so only the bonuses and the king count.
        {"rook open file", "k7/8/8/8/8/8/8/4R1K1 w - - 0 1", "Positioning", WHITE, 20 + kingG1},
        {"rook half-open file", "4k3/8/4p3/8/8/8/8/4R1K1 w - - 0 1", "Positioning", WHITE, 15 + kingG1},
        {"rook behind own pawn", "4k3/8/8/8/8/8/4P3/4R1K1 w - - 0 1", "Positioning", WHITE, kingG1},
        {"rook seventh, king on eighth", "6k1/4R3/8/8/8/8/8/6K1 w - - 0 1", "Positioning", WHITE,
         20 + 20 + kingG1},
        {"rook seventh, pawn on seventh", "8/4R1p1/6k1/8/8/8/8/6K1 w - - 0 1", "Positioning", WHITE,
         20 + 20 + kingG1},
        {"rook seventh, nothing to attack", "8/4R3/6k1/8/8/8/8/6K1 w - - 0 1", "Positioning", WHITE, 20 + kingG1},
        {"queen seventh", "6k1/4Q3/8/8/8/8/8/6K1 w - - 0 1", "Positioning", WHITE,
         Evaluation::QUEEN_POS_ENDING[100] + 10 + kingG1},
        {"black rook second rank", "6k1/8/8/8/8/8/4r3/6K1 b - - 0 1", "Positioning", BLACK, 20 + 20 + kingG8},
        {"black rook half-open file", "6k1/8/8/8/8/7K/4P3/4r3 b - - 0 1", "Positioning", BLACK, 15 + kingG8},
        {"bishop pair", "6k1/8/8/8/8/8/8/2B1KB2 w - - 0 1", "Positioning", WHITE,
         Evaluation::BISHOP_POS_ENDING[2] + Evaluation::BISHOP_POS_ENDING[5] + 50 + Evaluation::KING_POS_ENDING[4]},
    });
}

// ---------------------------------------------------------------------------------------------
// Pawns

TEST_F(EvaluationTest, PawnStructure) {
    checkRows({
        {"doubled and isolated", "4k3/8/8/8/8/4P3/4P3/4K3 w - - 0 1", "Pawn structure", WHITE, -50},
        {"e3 is never backward", "4k3/8/3p1p2/8/8/4P3/8/4K3 w - - 0 1", "Pawn structure", WHITE, -20},
        {"d4 defended by c3", "4k3/8/4p3/8/3P4/2P5/8/4K3 w - - 0 1", "Pawn structure", WHITE, 0},
        {"c2 can step up", "4k3/8/4p3/8/3P4/8/2P5/4K3 w - - 0 1", "Pawn structure", WHITE, 0},
        {"c3 blocked, d5 attacked", "4k3/8/4p3/8/3P4/2p5/2P5/4K3 w - - 0 1", "Pawn structure", WHITE, -15},
        {"c3 blocked, d5 free", "4k3/8/8/8/3P4/2p5/2P5/4K3 w - - 0 1", "Pawn structure", WHITE, 0},
        {"c3 attacked by a black pawn", "4k3/8/4p3/8/1p1P4/8/2P5/4K3 w - - 0 1", "Pawn structure", WHITE, -15},
        {"black doubled and isolated", "4k3/4p3/4p3/8/8/8/8/4K3 b - - 0 1", "Pawn structure", BLACK, -50},
        {"black backward", "4k3/2p5/2P5/3p4/8/4P3/8/4K3 b - - 0 1", "Pawn structure", BLACK, -15},
    });
}

TEST_F(EvaluationTest, PassedPawnDetection) {
    struct Case {
        const char* what;
        const char* fen;
        int passers;
    };
    const Case cases[] = {
        {"e3 ahead of e2", "4k3/8/8/8/8/4P3/4P3/4K3 w - - 0 1", 1 << 4},
        {"e5 beside d5", "k7/8/8/3pP3/8/8/8/K7 w - - 0 1", (1 << 4) | (1 << (16 + 3))},
        {"e5 with d6 ahead", "k7/8/3p4/4P3/8/8/8/K7 w - - 0 1", 0},
        {"e5 with e4 behind", "k7/8/8/4P3/4p3/8/8/K7 w - - 0 1", (1 << 4) | (1 << (16 + 4))},
        {"e5 with e6 ahead", "k7/8/4p3/4P3/8/8/8/K7 w - - 0 1", 0},
        {"black a3", "k7/8/8/8/8/p7/8/K7 w - - 0 1", 1 << 16},
        {"black h2 against g3", "k7/8/8/8/8/6P1/7p/K7 w - - 0 1", (1 << 6) | (1 << (16 + 7))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.fen);
        Board board;
        evaluateCold(board, c.fen);
        EXPECT_EQ(evaluation.passers, c.passers);
        // A pawn-table hit restores the same set.
        evalTable.clear();
        evaluation.passers = -1;
        evaluation.evaluate(board);
        EXPECT_EQ(evaluation.passers, c.passers);
    }
}

TEST_F(EvaluationTest, PassedPawnScores) {
    checkRows({
        {"e6, phase 171", "4k3/8/4P3/8/8/8/8/R3K3 w - - 0 1", "Passed pawns", TOTAL, 120},
        {"e6, phase 0", "rnbqkbnr/8/4P3/8/8/8/8/RNBQKBNR w - - 0 1", "Passed pawns", TOTAL, 60},
        {"e6, king far", "k7/8/4P3/8/8/8/8/1R2K3 w - - 0 1", "Passed pawns", TOTAL, 168},
        {"e6, blocked", "4k3/4n3/4P3/8/8/8/8/R3K3 w - - 0 1", "Passed pawns", TOTAL, 60},
        {"e6, defended", "4k3/8/4P3/3P4/8/8/8/R3K3 w - - 0 1", "Passed pawns", TOTAL, 180 + 60 + 6},
        {"race, white to move", "7k/8/8/8/P7/8/8/4K3 w - - 0 1", "Passed pawns", TOTAL, 40 + 28 + 600},
        {"race, black to move", "7k/8/8/8/P7/8/8/4K3 b - - 0 1", "Passed pawns", TOTAL, 40 + 28 + 600},
        {"black passer", "4k3/8/8/8/8/4p3/8/R3K3 w - - 0 1", "Passed pawns", TOTAL, -120},
        {"black race", "4k3/8/8/8/p7/8/8/7K b - - 0 1", "Passed pawns", TOTAL, -(60 + 42 + 600)},
        {"both race equally", "7k/8/8/p7/P7/8/8/7K w - - 0 1", "Passed pawns", TOTAL, 0},
    });
}

TEST_F(EvaluationTest, PawnRaceDistances) {
    struct Case {
        const char* fen;
        int white;
        int black;
    };
    const Case cases[] = {
        {"7k/8/8/8/P7/8/8/4K3 w - - 0 1", 4, 100},
        {"7k/8/8/8/P7/8/8/4K3 b - - 0 1", 5, 100},
        {"7k/8/8/8/8/8/P7/4K3 w - - 0 1", 5, 100},     // the double step
        {"7k/8/8/K7/P7/8/8/8 w - - 0 1", 5, 100},      // the own king stands in front
        {"1k6/8/8/8/P7/8/8/4K3 w - - 0 1", 100, 100},  // the king catches it
        {"4k3/8/8/8/p7/8/8/7K b - - 0 1", 100, 3},
        {"4k3/p7/8/8/8/8/8/7K b - - 0 1", 100, 5},
        {"4k3/p7/8/8/8/8/8/R6K b - - 0 1", 100, 100},  // not a pure pawn ending
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        Board board;
        evaluateCold(board, c.fen);
        EXPECT_EQ(evaluation.w_bestPromDist, c.white);
        EXPECT_EQ(evaluation.b_bestPromDist, c.black);
    }
}

// ---------------------------------------------------------------------------------------------
// Attack maps, mobility, king safety, hung pieces

TEST_F(EvaluationTest, Mobility) {
    checkRows({
        {"knight a1, two safe squares", "4k3/7p/8/8/8/8/8/N3K3 w - - 0 1", "Mobility", WHITE, 6},
        {"knight h1, no safe square", "4k3/8/8/8/7p/4p3/8/4K2N w - - 0 1", "Mobility", WHITE, -3},
        {"knight h8, blocked", "4k2N/5p2/6p1/8/8/8/8/4K3 w - - 0 1", "Mobility", WHITE, -40},
        {"knight a8, one safe square", "N3k3/8/1p6/8/8/8/8/4K3 w - - 0 1", "Mobility", WHITE, 1 + 2 - 20},
        {"black knight h8", "4k2n/8/8/8/8/8/P7/4K3 b - - 0 1", "Mobility", BLACK, 6},
        {"bishop attacks a rook", "4k3/8/8/8/8/8/1r6/B3K3 w - - 0 1", "Mobility", WHITE, 0 + 20 - 5},
        {"rook meets a bishop", "4k3/8/8/8/8/8/b7/R3K3 w - - 0 1", "Mobility", WHITE, 3 + 4},
        // The queen has not marked yet when the rook is visited: all three squares are safe.
        {"rook attacks a queen", "4k3/8/8/8/8/8/q7/R3K3 w - - 0 1", "Mobility", WHITE, 3 + 6 + 20},
    });
}

TEST_F(EvaluationTest, AttackMapMarks) {
    Board board;
    // The queen sees through its own rook: d3 to d8 carry the queen's flag.
    evaluateCold(board, "k7/8/8/8/8/8/3R4/3Q3K w - - 0 1");
    for (int sq = 35; sq <= 115; sq += 16) {
        SCOPED_TRACE(sq);
        EXPECT_NE(evaluation.WB[sq] & Evaluation::QUEEN_ATTACK_BIT, 0);
        EXPECT_NE(evaluation.WB[sq] & Evaluation::ROOK_ATTACK_BIT, 0);
    }
    // Through a knight it does not.
    evaluateCold(board, "k7/8/8/8/8/8/3N4/3Q3K w - - 0 1");
    EXPECT_EQ(evaluation.WB[35] & Evaluation::QUEEN_ATTACK_BIT, 0);
    EXPECT_NE(evaluation.WB[19] & Evaluation::QUEEN_ATTACK_BIT, 0);
    // Counts and flags: e4 is hit by the d3 pawn, the c3 knight and the king's neighbourhood
    // is negative.
    evaluateCold(board, "k7/8/8/8/8/2NP4/8/7K w - - 0 1");
    EXPECT_EQ(evaluation.WB[52], 2 | Evaluation::PAWN_ATTACK_BIT | Evaluation::MINOR_ATTACK_BIT);
    EXPECT_EQ(evaluation.WB[22], Evaluation::KING_ALONE);
    EXPECT_EQ(evaluation.BB[0], 0);
    EXPECT_EQ(evaluation.WB[8], 0);
}

TEST_F(EvaluationTest, KingSafety) {
    struct Case {
        const char* what;
        const char* fen;
        int attacked;  // w_kingAttacked
        int defense;   // w_kingDefense
    };
    const Case cases[] = {
        {"castled, nothing near", "6k1/5ppp/8/8/8/8/5PPP/6K1 w - - 0 1", 0, 0},
        {"no shelter, storm", "1k6/5ppp/8/8/8/8/8/6K1 w - - 0 1", 0, -108 - 15},
        {"shelter on third and fourth", "6k1/8/8/8/6P1/5P2/7P/6K1 w - - 0 1", 0, -11 - 20 + 0},
        {"fianchetto", "6k1/8/8/8/8/6P1/5PBP/6K1 w - - 0 1", 0, 0 - 11 + 0 + 20},
        {"king e1 without f2", "4k3/8/8/8/8/8/3PP1P1/4K3 w - - 0 1", 0, 0 + 0 - 36 - 10},
        {"queen on a side square", "k7/q7/8/8/8/8/8/7K w - - 0 1", -3, -72},
        {"queen on a front square", "k7/8/2q5/8/8/8/8/7K w - - 0 1", -6, -72},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.fen);
        Board board;
        evaluateCold(board, c.fen);
        EXPECT_EQ(evaluation.w_kingAttacked(board), c.attacked);
        EXPECT_EQ(evaluation.w_kingDefense(board), c.defense);
        // The colour reflection gives Black the same numbers.
        const std::string reflected = Tests::reflect(c.fen).value();
        evaluateCold(board, reflected);
        EXPECT_EQ(evaluation.b_kingAttacked(board), c.attacked);
        EXPECT_EQ(evaluation.b_kingDefense(board), c.defense);
    }
}

TEST_F(EvaluationTest, KingTermsAndTempoByPhase) {
    checkRows({
        {"opening tempo", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "Tempo", TOTAL, 10},
        {"phase 43 tempo", "r2qk3/8/8/8/8/8/8/R2QK3 w - - 0 1", "Tempo", TOTAL, 10},
        {"phase 43 black tempo", "r2qk3/8/8/8/8/8/8/R2QK3 b - - 0 1", "Tempo", TOTAL, -10},
        {"phase 171 tempo", "r3k3/8/8/8/8/8/8/R3K3 w - - 0 1", "Tempo", TOTAL, 0},
        {"phase 256 tempo", "4k3/p7/8/8/8/8/P7/4K3 b - - 0 1", "Tempo", TOTAL, 0},
        {"phase 171 king defense", "r3k3/8/8/8/8/8/8/R3K3 w - - 0 1", "King defense", WHITE, 0},
        {"phase 43 king defense", "r2qk3/8/8/8/8/8/8/R2QK3 w - - 0 1", "King defense", WHITE, -36 * 3 - 10},
    });
}

TEST_F(EvaluationTest, TempoGrowsAgainstAnAttackedKing) {
    // Heavy pieces at the black king: the attack is -75 or worse, so White's tempo doubles.
    Board board;
    evaluateCold(board, "6k1/8/7Q/4N3/r7/r7/6PP/5R1K w - - 0 1");
    ASSERT_LE(evaluation.b_kingAttacked(board), -75);
    const std::map<std::string, Row> r = rows(report(board));
    EXPECT_EQ(r.at("Tempo").total, 20);
}

TEST_F(EvaluationTest, HungPieces) {
    checkRows({
        {"two minors attacked by pawns", "4k3/8/8/2p1p3/1N1B4/8/8/4K3 w - - 0 1", "Hung pieces", WHITE, -80},
        {"three minors", "4k3/8/8/2p1p3/1N1B1N2/8/8/4K3 w - - 0 1", "Hung pieces", WHITE, -160},
        {"one minor", "4k3/8/8/2p5/1N6/8/8/4K3 w - - 0 1", "Hung pieces", WHITE, 0},
        {"king attack does not hang", "8/8/8/4p3/5B2/2k5/2N5/7K w - - 0 1", "Hung pieces", WHITE, 0},
        {"pawn attack hangs", "k7/8/8/4p3/5B2/3p4/2N5/7K w - - 0 1", "Hung pieces", WHITE, -80},
        {"not counted for the side not to move", "4k3/8/8/2p1p3/1N1B4/8/8/4K3 b - - 0 1", "Hung pieces", TOTAL, 0},
        {"black to move", "4k3/8/8/1n1b4/2P1P3/8/8/4K3 b - - 0 1", "Hung pieces", TOTAL, 80},
        {"black column", "4k3/8/8/1n1b4/2P1P3/8/8/4K3 b - - 0 1", "Hung pieces", BLACK, -80},
        {"rook hangs to a knight", "4k3/8/8/8/2n5/8/1R1Q4/4K3 w - - 0 1", "Hung pieces", WHITE, -80},
    });
}

// ---------------------------------------------------------------------------------------------
// The driver and its caches

TEST_F(EvaluationTest, EvaluateMatchesTheReportWarmColdAndCleared) {
    Board board;
    std::vector<const char*> fens(suite::MIDDLE_GAME.begin(), suite::MIDDLE_GAME.end());
    fens.insert(fens.end(), suite::ENDGAME.begin(), suite::ENDGAME.end());
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        board.inputFen(fen);
        clearCaches();
        const int cold = evaluation.evaluate(board);
        const int warm = evaluation.evaluate(board);
        int reported = 0;
        const std::string text = report(board, &reported);
        EXPECT_EQ(cold, warm);
        EXPECT_EQ(cold, reported);
        // The report's rows add up to its total.
        const std::map<std::string, Row> r = rows(text);
        int sum = 0;
        for (const char* name : {"Material", "Positioning", "Trapped", "Mobility", "Pawn structure", "Passed pawns",
                                 "King attacked", "King defense", "Tropism", "Hung pieces", "Tempo"})
            sum += r.at(name).total;
        EXPECT_EQ(sum, r.at("Total eval").total);
        EXPECT_EQ(r.at("Total eval").total - r.at("Adjusted to draw").total, r.at("Final eval").total);
        EXPECT_EQ(r.at("Final eval").total * board.toMove, reported);
        // The report neither reads nor writes the caches.
        evalTable.clear();
        report(board);
        EXPECT_EQ(evalTable.probeEval(board.zobristKey), EvalTable::EVAL_MISS);
        // Pawn scores from a warm pawn table, whole score recomputed.
        EXPECT_EQ(evaluation.evaluate(board), cold);
        EXPECT_EQ(evalTable.probeEval(board.zobristKey) * board.toMove, cold);
    }
}

TEST_F(EvaluationTest, TheOtherSideToMoveIsStoredApart) {
    Board white;
    Board black;
    white.inputFen("4k3/8/8/2p1p3/1N1B4/8/8/4K3 w - - 0 1");
    black.inputFen("4k3/8/8/2p1p3/1N1B4/8/8/4K3 b - - 0 1");
    clearCaches();
    const int w = evaluation.evaluate(white);
    const int b = evaluation.evaluate(black);
    ASSERT_NE(white.zobristKey, black.zobristKey);
    // Only hung pieces and tempo read the side to move here (phase 171: no tempo).
    EXPECT_EQ(w, -b - 80);
    EXPECT_EQ(evaluation.evaluate(white), w);
    EXPECT_EQ(evaluation.evaluate(black), b);
}

TEST_F(EvaluationTest, TableHitsHonourTheFiftyMoveCounter) {
    // One placement with three counters: a score stored at one counter must not be served at
    // another, since the position key does not carry the counter.
    const char* const fens[] = {"8/8/R7/2k5/6K1/8/8/8 w - - 85 26", "8/8/R7/2k5/6K1/8/8/8 w - - 27 26",
                                "8/8/R7/2k5/6K1/8/8/8 w - - 0 26", "8/8/R7/2k5/6K1/8/8/8 w - - 60 26"};
    std::vector<int> cold;
    Board board;
    for (const char* fen : fens) {
        board.inputFen(fen);
        clearCaches();
        cold.push_back(evaluation.evaluate(board));
    }
    EXPECT_NE(cold[0], cold[1]);
    clearCaches();
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t i = 0; i < std::size(fens); ++i) {
            SCOPED_TRACE(fens[i]);
            board.inputFen(fens[i]);
            EXPECT_EQ(evaluation.evaluate(board), cold[i]);
            int reported = 0;
            report(board, &reported);
            EXPECT_EQ(reported, cold[i]);
        }
}

TEST_F(EvaluationTest, EvaluatorsKeepTheirOwnStateAndTables) {
    // A second evaluator over tables of its own: nothing one computes or stores reaches the other.
    EvalTable otherEvals(1);
    PawnTable otherPawns(1);
    Evaluation other(otherEvals, otherPawns);
    Board white;
    Board black;
    white.inputFen("4k3/8/8/8/8/4P3/4P3/4K3 w - - 0 1");  // a white passer on the e-file
    black.inputFen("k7/8/8/8/8/p7/8/K7 w - - 0 1");       // a black passer on the a-file
    clearCaches();
    const int w = evaluation.evaluate(white);
    const int b = other.evaluate(black);
    EXPECT_EQ(evaluation.passers, 1 << 4);
    EXPECT_EQ(other.passers, 1 << 16);
    EXPECT_EQ(evalTable.probeEval(white.zobristKey) * white.toMove, w);
    EXPECT_EQ(otherEvals.probeEval(black.zobristKey) * black.toMove, b);
    EXPECT_EQ(evalTable.probeEval(black.zobristKey), EvalTable::EVAL_MISS);
    EXPECT_EQ(otherEvals.probeEval(white.zobristKey), EvalTable::EVAL_MISS);
    EXPECT_EQ(pawnTable.probePawnEval(white.pawnZobristKey).passers, 1 << 4);
    EXPECT_FALSE(otherPawns.probePawnEval(white.pawnZobristKey).hit());
}
