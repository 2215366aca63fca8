#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "SuitePositions.h"
#include "board/Board.h"
#include "board/Evaluation.h"
#include "board/Move.h"
#include "main/Settings.h"
#include "test/Tests.h"

namespace {

// The program's own tables, as the console hands them to the mirror test.
Tables& mirrorTables() { return Settings::getInstance().getTables(); }

struct Captured {
    std::string out;
    std::string err;
};

// Runs `body` with standard output and the error stream captured.
template <typename F>
Captured capture(F body) {
    std::ostringstream out;
    std::ostringstream err;
    std::streambuf* oldOut = std::cout.rdbuf(out.rdbuf());
    std::streambuf* oldErr = std::cerr.rdbuf(err.rdbuf());
    body();
    std::cout.rdbuf(oldOut);
    std::cerr.rdbuf(oldErr);
    return {out.str(), err.str()};
}

// An evaluator over the program's tables, which the built-in mirror test evaluates with.
Evaluation programEvaluation() {
    Settings& settings = Settings::getInstance();
    return Evaluation(settings.getEvalHash(), settings.getPawnHash());
}

std::string tempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("varnolt_mirror_" + name)).string();
}

void writeFile(const std::string& path, const std::vector<std::string>& lines) {
    std::ofstream file(path);
    for (const std::string& line : lines) file << line << "\n";
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The three text transformations

TEST(MirrorTest, TransformationsOfKnownTexts) {
    const std::string start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    const std::string noCastle = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1";
    EXPECT_EQ(Tests::removeCastling(start), noCastle);
    EXPECT_EQ(Tests::mirror(noCastle), "rnbkqbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBKQBNR w - - 0 1");
    EXPECT_EQ(Tests::reflect(noCastle), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b - - 0 1");
    EXPECT_EQ(Tests::mirror(*Tests::reflect(noCastle)), "rnbkqbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBKQBNR b - - 0 1");
    EXPECT_EQ(Tests::reflect(*Tests::mirror(noCastle)), "rnbkqbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBKQBNR b - - 0 1");

    // The en-passant word is copied, not moved to the other wing.
    EXPECT_EQ(Tests::mirror("r1b1kb1r/p1p2ppp/1np1q3/3pP3/2P1Q3/2N5/PP3PPP/R1B1KB1R w - d6"),
              "r1bk1b1r/ppp2p1p/3q1pn1/3Pp3/3Q1P2/5N2/PPP3PP/R1BK1B1R w - d6");
    EXPECT_EQ(Tests::reflect("4k3/8/8/8/8/8/4P3/4K3 w - -"), "4k3/4p3/8/8/8/8/8/4K3 b - -");
    EXPECT_EQ(Tests::reflect("4k3/8/8/8/8/8/4P3/4K3 b - -"), "4k3/4p3/8/8/8/8/8/4K3 w - -");
    EXPECT_EQ(Tests::reflect("4k3/8/8/8/8/8/4P3/4K3 x - -"), "4k3/4p3/8/8/8/8/8/4K3 w - -");
    // A text of two words keeps them.
    EXPECT_EQ(Tests::removeCastling("8/8/8/8/8/8/8/K6k w"), "8/8/8/8/8/8/8/K6k w");
    EXPECT_EQ(Tests::removeCastling("8/8/8/8/8/8/8/K6k w KQ e3 4 9  "), "8/8/8/8/8/8/8/K6k w - e3 4 9");
}

TEST(MirrorTest, TransformationsGiveNoneForTextsWithoutEightRanks) {
    const char* const bad[] = {"", " ", "8/8/8/8/8/8/K6k w - -", "8/8/8/8/8/8/8/8/K6k w - -",
                               "8/8/8/8/8/8/8/ w - -"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Tests::mirror(text), std::nullopt);
        EXPECT_EQ(Tests::reflect(text), std::nullopt);
    }
}

// ---------------------------------------------------------------------------------------------
// The board form

TEST(MirrorTest, BoardFormPassesAndLeavesThePositionWithoutCastling) {
    Board board;
    board.inputFen("r3k2r/pppq1ppp/2n2n2/3pp3/3PP3/2N2N2/PPPQ1PPP/R3K2R b KQkq e3 4 11");
    const Captured c = capture([&] { Tests::evalMirror(board, mirrorTables()); });
    EXPECT_EQ(c.out, "## Pass ##\n");
    EXPECT_EQ(board.getFen(), "r3k2r/pppq1ppp/2n2n2/3pp3/3PP3/2N2N2/PPPQ1PPP/R3K2R b - e3 4 11");
    EXPECT_EQ(board.historyIndex, 0);
}

TEST(MirrorTest, EverySuitePositionPasses) {
    Board board;
    int count = 0;
    for (const auto* list : {&suite::MIDDLE_GAME[0], &suite::ENDGAME[0]}) {
        const std::size_t n = list == &suite::MIDDLE_GAME[0] ? suite::MIDDLE_GAME.size() : suite::ENDGAME.size();
        for (std::size_t i = 0; i < n; ++i) {
            SCOPED_TRACE(list[i]);
            board.inputFen(list[i]);
            const Captured c = capture([&] { Tests::evalMirror(board, mirrorTables()); });
            EXPECT_EQ(c.out, "## Pass ##\n");
            ++count;
        }
    }
    EXPECT_EQ(count, 96);
}

// ---------------------------------------------------------------------------------------------
// The file form

TEST(MirrorTest, FileFormCountsTheSuites) {
    const std::string path = tempPath("suites.txt");
    std::vector<std::string> lines(suite::MIDDLE_GAME.begin(), suite::MIDDLE_GAME.end());
    lines.insert(lines.end(), suite::ENDGAME.begin(), suite::ENDGAME.end());
    writeFile(path, lines);
    const Captured c = capture([&] { Tests::evalMirror(path, mirrorTables()); });
    EXPECT_EQ(c.out, "Positions: 96 (passed 96) (failed 0)\n");
    EXPECT_EQ(c.err, "");
    std::filesystem::remove(path);
}

TEST(MirrorTest, FileFormFailuresEndTheLoopWithAnErrorLine) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;  // empty name of file: no file written
        bool write;
        std::string err;
        std::string out;
    };
    const std::string missing = tempPath("does_not_exist.txt");
    std::filesystem::remove(missing);
    const std::string good = "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1";
    const std::vector<Case> cases = {
        {"empty file", {}, true, "", "Positions: 0 (passed 0) (failed 0)\n"},
        {"empty line after two", {good, good, ""}, true, "Error: line 3 is not a position: \"\"\n",
         "Positions: 3 (passed 2) (failed 0)\n"},
        {"seven ranks", {good, "8/8/8/8/8/8/K6k w - -"}, true,
         "Error: line 2 is not a position: \"8/8/8/8/8/8/K6k w - -\"\n", "Positions: 2 (passed 1) (failed 0)\n"},
        {"missing file", {}, false, "Error: cannot open file: " + missing + "\n",
         "Positions: 0 (passed 0) (failed 0)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.write ? tempPath("case.txt") : missing;
        if (c.write) writeFile(path, c.lines);
        const Captured got = capture([&] { Tests::evalMirror(path, mirrorTables()); });
        EXPECT_EQ(got.err, c.err);
        EXPECT_EQ(got.out, c.out);
        if (c.write) std::filesystem::remove(path);
    }
}

TEST(MirrorTest, FileFormWithoutATestSetPath) {
    const Captured got = capture([] { Tests::evalMirror(std::string(), mirrorTables()); });
    EXPECT_EQ(got.err, "Error: no test set defined\n");
    EXPECT_EQ(got.out, "Positions: 0 (passed 0) (failed 0)\n");
}

TEST(MirrorTest, FileFormReportsALineTheBoardRefuses) {
    // The fifth word of an EPD line is not a number: the board refuses it with a reason.
    const std::string path = tempPath("epd.txt");
    writeFile(path, {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "4k3/8/8/8/8/8/4P3/4K3 w - - bm Kd2;"});
    const Captured got = capture([&] { Tests::evalMirror(path, mirrorTables()); });
    ASSERT_EQ(got.err.rfind("Error: ", 0), 0u) << got.err;
    EXPECT_GT(got.err.size(), std::string("Error: \n").size());
    EXPECT_EQ(got.err.back(), '\n');
    EXPECT_EQ(got.out, "Positions: 2 (passed 1) (failed 0)\n");
    std::filesystem::remove(path);
}

TEST(MirrorTest, FileFormAcceptsWindowsLineEnds) {
    const std::string path = tempPath("crlf.txt");
    writeFile(path, {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\r", "8/5p2/2k5/K7/8/1P6/8/8 b - -\r"});
    const Captured got = capture([&] { Tests::evalMirror(path, mirrorTables()); });
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(got.out, "Positions: 2 (passed 2) (failed 0)\n");
    std::filesystem::remove(path);
}

// ---------------------------------------------------------------------------------------------
// Random legal playouts: thousands of positions with promoted pieces, pawn endings and odd
// material, written to a test-set file and run through the file form.

namespace {

// Plays random legal moves from `fen`, recording the position after each move.
void playout(Board& board, const std::string& fen, int plies, std::mt19937& rng, std::vector<std::string>& out,
             int& promotions) {
    board.inputFen(fen);
    std::array<Move, 256> moves{};
    for (int ply = 0; ply < plies; ++ply) {
        if (board.movesFifty >= 100) break;
        const int n = board.gen_allLegalMoves(moves.data(), 0);
        if (n == 0) break;
        const int move = moves[std::uniform_int_distribution<int>(0, n - 1)(rng)].move;
        if (Move::moveType(move) >= 4) ++promotions;
        board.makeMove(move);
        if (board.historyIndex >= Board::HISTORY_SIZE - 8) break;
        // Stay inside the data model: ten pieces of one kind per side at most.
        bool full = false;
        for (const Board::PieceList* list : {&board.w_queens, &board.b_queens, &board.w_rooks, &board.b_rooks,
                                             &board.w_bishops, &board.b_bishops, &board.w_knights, &board.b_knights})
            full = full || list->count >= Board::PIECE_LIST_SIZE;
        if (board.movesFifty > 99) break;  // a FEN counter has at most two digits
        out.push_back(board.getFen());
        if (full) break;
    }
}

// The playout positions of a fixed seed: about fifty thousand, from the start position, a
// crowded middle game, pawn endings, promotion races and every endgame suite position.
std::vector<std::string> playoutPositions(int& promotions) {
    std::mt19937 rng(20261222u);
    Board board;
    std::vector<std::string> fens;
    promotions = 0;
    const std::vector<std::string> starts = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1",
        "4k3/2p2p2/1p4p1/8/8/1P4P1/2P2P2/4K3 b - - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "4k3/1P6/8/8/8/8/6p1/4K3 w - - 0 1",
        "r3k3/1P6/8/3n4/8/2B5/6p1/4K2R b - - 0 1",
    };
    for (int round = 0; round < 40; ++round)
        for (const std::string& start : starts) playout(board, start, 200, rng, fens, promotions);
    for (const char* fen : suite::ENDGAME) playout(board, fen, 60, rng, fens, promotions);
    return fens;
}

}  // namespace

TEST(MirrorTest, RandomPlayoutsAllPass) {
    int promotions = 0;
    const std::vector<std::string> fens = playoutPositions(promotions);
    Board board;
    RecordProperty("positions", static_cast<int>(fens.size()));
    RecordProperty("promotions", promotions);
    ASSERT_GE(fens.size(), 2000u);
    EXPECT_GT(promotions, 20);
    int pawnEndings = 0;
    for (const std::string& fen : fens) {
        board.inputFen(fen);
        if (Evaluation::getGamePhase(board) == Evaluation::PHASE_PAWN_ENDING && board.w_pawns.count + board.b_pawns.count > 0)
            ++pawnEndings;
    }
    RecordProperty("pawnEndings", pawnEndings);
    EXPECT_GT(pawnEndings, 100);

    const std::string path = tempPath("playouts.txt");
    writeFile(path, fens);
    Settings::getInstance().getEvalHash().clear();
    Settings::getInstance().getPawnHash().clear();
    const Captured got = capture([&] { Tests::evalMirror(path, mirrorTables()); });
    const std::string n = std::to_string(fens.size());
    EXPECT_EQ(got.err, "");
    // Only the summary: a failure block names the position and its four breakdowns.
    const std::string::size_type last = got.out.rfind("Positions: ");
    ASSERT_NE(last, std::string::npos);
    EXPECT_EQ(got.out.substr(last), "Positions: " + n + " (passed " + n + ") (failed 0)\n")
        << got.out.substr(0, 3000);
    std::filesystem::remove(path);
}

TEST(MirrorTest, RandomPlayoutsEvaluateAsReported) {
    int promotions = 0;
    const std::vector<std::string> fens = playoutPositions(promotions);
    Board board;
    Evaluation evaluation = programEvaluation();
    for (std::size_t i = 0; i < fens.size(); i += 20) {
        SCOPED_TRACE(fens[i]);
        board.inputFen(fens[i]);
        const int evaluated = evaluation.evaluate(board);
        int reported = 0;
        capture([&] { reported = evaluation.printEval(board); });
        ASSERT_EQ(evaluated, reported);
    }
}

TEST(MirrorTest, FailureBlockLayout) {
    // A stale table entry for the mirrored position stands in for an asymmetric term.
    const std::string fen = "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1";
    const std::string mirrored = Tests::mirror(fen).value();
    const std::string reflected = Tests::reflect(fen).value();
    const std::string both = Tests::mirror(reflected).value();
    Board board;
    Evaluation evaluation = programEvaluation();
    const auto scoreAndReport = [&board, &evaluation](const std::string& text, int& score) {
        board.inputFen(text);
        score = evaluation.evaluate(board);
        return capture([&] { evaluation.printEval(board); }).out;
    };
    Settings::getInstance().getEvalHash().clear();
    int normal = 0, unused = 0, reflectedScore = 0, bothScore = 0;
    const std::string normalReport = scoreAndReport(fen, normal);
    const std::string mirroredReport = scoreAndReport(mirrored, unused);
    const std::string reflectedReport = scoreAndReport(reflected, reflectedScore);
    const std::string bothReport = scoreAndReport(both, bothScore);
    board.inputFen(mirrored);
    Settings::getInstance().getEvalHash().recordEval(board.zobristKey, 777);

    const std::string block = "## FAIL ##\n"
                              "\nNormal: " + std::to_string(normal) + "\nNormal fen: " + fen + "\n" + normalReport +
                              "\nMirrored: 777\nMirrored fen: " + mirrored + "\n" + mirroredReport +
                              "\nReflected: " + std::to_string(reflectedScore) + "\nReflected fen: " + reflected +
                              "\n" + reflectedReport + "\nMirror+reflected: " + std::to_string(bothScore) +
                              "\nMirror+reflected fen: " + Tests::reflect(mirrored).value() + "\n" + bothReport;

    board.inputFen(fen);
    EXPECT_EQ(capture([&] { Tests::evalMirror(board, mirrorTables()); }).out, block);
    EXPECT_EQ(board.getFen(), fen);

    const std::string path = tempPath("fail.txt");
    writeFile(path, {fen, "8/5p2/2k5/K7/8/1P6/8/8 b - -", fen});
    const Captured got = capture([&] { Tests::evalMirror(path, mirrorTables()); });
    EXPECT_EQ(got.out, block + block + "Positions: 3 (passed 1) (failed 2)\n");
    EXPECT_EQ(got.err, "");
    std::filesystem::remove(path);
    Settings::getInstance().getEvalHash().clear();
}
