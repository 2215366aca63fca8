// Hostile input and the limits of the data model: what fuzzing and probing by hand found, each
// kept here as a regression case, and the largest histories, piece counts, table sizes and
// files the engine must still handle. Where the user's view is the program, the built binary is
// driven through its pipes.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "EngineProcess.h"
#include "board/Board.h"
#include "board/Move.h"
#include "def/Text.h"
#include "engine/Engine.h"
#include "engine/SearchThread.h"
#include "main/Settings.h"
#include "main/Uci.h"
#include "main/UciMode.h"
#include "test/Perft.h"
#include "transtable/RepTable.h"
#include "ScriptedHost.h"

namespace {

// The engine of these tests, one for the whole run as a program has one: the depth it carries
// from search to search is part of what they check.
Engine& engine() {
    static ScriptedHost host;
    static Engine e(Settings::getInstance().getTables(), host);
    return e;
}
// Its main thread, for calling the search's parts directly.
SearchThread& searcher() { return engine().mainThread(); }

const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// -------------------------------------------------------------------------------------------------
// Findings on the board

// The coordinate texts of the legal en-passant captures.
std::vector<std::string> enPassantCaptures(Board& board) {
    std::array<Move, 256> moves;
    const int count = board.gen_allLegalMoves(moves.data(), 0);
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i)
        if (Move::moveType(moves[i].move) == Definitions::EN_PASSANT_CAPTURE)
            texts.push_back(Move::inputNotation(moves[i].move));
    return texts;
}

// A FEN may name an en-passant square that no pawn has just stepped over. The capture onto it
// would take a pawn that is not there (or a piece that is no pawn) off the pawn list and break the
// lists (found by the FEN fuzzer). Such a square still counts in the key, as written, but offers no
// capture; with the double-stepped pawn in front of it the capture is generated as always, in
// check as well.
TEST(HardeningTest, EnPassantCaptureOnlyOfTheDoubleSteppedPawn) {
    struct Case {
        const char* fen;
        std::vector<std::string> captures;
        const char* why;
    };
    const std::vector<Case> cases = {
        {"4k3/8/8/p3P3/8/8/8/4K3 w - d6 0 2", {}, "no pawn on d5 (found by the FEN fuzzer)"},
        {"qkrn1r1b/ppppp1pp/7n/4P2p/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0", {}, "no pawn on f5"},
        {"4k3/8/8/3nP3/8/8/8/4K3 w - d6 0 2", {}, "a knight, not a pawn, on d5"},
        {"4k3/8/3b4/3pP3/8/8/8/4K3 w - d6 0 2", {}, "the square passed over is taken"},
        {"4k3/8/8/8/4p3/8/8/4K3 b - d3 0 2", {}, "no white pawn on d4"},
        {"8/8/4k3/8/3Np3/8/8/4K3 b - d3 0 2", {}, "in check from a knight on d4, not a pawn"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2", {"e5d6"}, "the pawn on d5, d6 empty"},
        {"4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 2", {"d4e3"}, "the pawn on e4, e3 empty"},
        {"8/8/8/5k2/3pP3/8/8/4K3 b - e3 0 2", {"d4e3"}, "in check from the double-stepped pawn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + ": " + c.why);
        Board board;
        board.inputFen(c.fen);
        const std::int64_t key = board.zobristKey;
        EXPECT_EQ(enPassantCaptures(board), c.captures);
        // Every move, made and taken back, three plies deep.
        Perft::miniMax(board, 3);
        EXPECT_EQ(board.zobristKey, key);
        EXPECT_EQ(board.consistencyFault(), "");
    }
}

// A text without the en-passant field keeps the square of the position before, whatever the new
// placement: a square that no longer has its pawn offers no capture.
TEST(HardeningTest, EnPassantSquareKeptFromThePreviousPositionOffersNoFalseCapture) {
    Board board;
    board.inputFen("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2");
    board.inputFen("4k3/8/8/p3P3/8/8/8/4K3");
    EXPECT_EQ(board.enPassant, 83);
    EXPECT_TRUE(enPassantCaptures(board).empty());
    Perft::miniMax(board, 3);
    EXPECT_EQ(board.consistencyFault(), "");
}

// A hash move of the en-passant kind from another position (a key collision) is turned down when
// the square has no pawn in front of it or the mover does not stand beside it.
TEST(HardeningTest, HashMoveEnPassantNeedsTheDoubleSteppedPawn) {
    using D = Definitions;
    Board board;
    board.inputFen("4k3/8/8/p3P3/8/8/8/4K3 w - d6 0 2");
    EXPECT_FALSE(board.validateHashMove(Move::createMove(D::W_PAWN, 68, 83, D::B_PAWN, D::EN_PASSANT_CAPTURE, 0)));
    board.inputFen("4k3/8/8/3p4/8/8/4P3/4K3 w - d6 0 2");
    EXPECT_FALSE(board.validateHashMove(Move::createMove(D::W_PAWN, 20, 83, D::B_PAWN, D::EN_PASSANT_CAPTURE, 0)));
    board.inputFen("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2");
    EXPECT_TRUE(board.validateHashMove(Move::createMove(D::W_PAWN, 68, 83, D::B_PAWN, D::EN_PASSANT_CAPTURE, 0)));
}

// Each piece list holds ten pieces. A FEN with ten of a kind is taken; one with eleven, or one
// where a pawn could still promote to an eleventh, is refused with the board unchanged: the
// promotion would write past the end of the list (found by hand under the sanitizers). No game
// from the start position gets there: every promoted piece was a pawn.
TEST(HardeningTest, TenPiecesOfAKindAndNoPromotionBeyond) {
    struct Case {
        const char* fen;
        bool accepted;
        const char* why;
    };
    const std::vector<Case> cases = {
        {"QQQQQ3/QQQQQ3/7k/8/8/8/8/K7 w - - 0 1", true, "ten white queens"},
        {"k7/8/8/8/8/7K/qqqqq3/qqqqq3 b - - 0 1", true, "ten black queens"},
        {"k7/8/8/8/8/8/PP5K/RRRRRRRR w - - 0 1", true, "eight rooks and two pawns"},
        {"QQQQQ3/QQQQQQ2/7k/8/8/8/8/K7 w - - 0 1", false, "eleven white queens"},
        {"QQQQQ3/QQQQQ1P1/7k/8/8/8/8/K7 w - - 0 1", false, "ten queens and a pawn that promotes on g8"},
        {"k7/8/8/8/8/7K/qqqqq1p1/qqqqq3 b - - 0 1", false, "ten black queens and a pawn on g2"},
        {"k7/8/8/8/8/8/PPR4K/RRRRRRRR w - - 0 1", false, "nine rooks and two pawns"},
        {"k7/8/8/8/3P4/8/8/K1NNNNNN w - - 0 1", true, "six knights and a pawn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + ": " + c.why);
        Board board;
        board.setupStart();
        if (c.accepted) {
            ASSERT_NO_THROW(board.inputFen(c.fen));
            EXPECT_EQ(board.getFen(), c.fen);
            Perft::miniMax(board, 3);
            EXPECT_EQ(board.getFen(), c.fen);
        } else {
            EXPECT_THROW(board.inputFen(c.fen), FenError);
            EXPECT_EQ(board.getFen(), START_FEN);
        }
        EXPECT_EQ(board.consistencyFault(), "");
    }
}

// -------------------------------------------------------------------------------------------------
// Limits of the tables and of the search

// With every slot taken, recording adds nothing and the probes walk the whole table once and end.
TEST(HardeningTest, FullRepetitionTable) {
    RepTable table(8);
    for (std::int64_t key = 1; key <= 8; ++key) table.recordRep(key);
    const std::vector<std::int64_t> full = table.hashtable;
    table.recordRep(9);
    EXPECT_EQ(table.hashtable, full);
    EXPECT_FALSE(table.repExists(9));
    EXPECT_FALSE(table.repExists(17));
    table.removeRep(9);
    EXPECT_EQ(table.hashtable, full);
    for (std::int64_t key = 1; key <= 8; ++key) EXPECT_TRUE(table.repExists(key)) << key;
    // A slot set free takes the next key whose home slot is taken.
    table.removeRep(5);
    EXPECT_FALSE(table.repExists(5));
    table.recordRep(9);
    EXPECT_TRUE(table.repExists(9));
    EXPECT_EQ(table.hashtable[5], 9);
}

// A position full of checks: the check extensions and the captures of the quiescence search drive
// the path deep. Nodes right below the ply limit work in the last rows of the search's tables and
// answer at the limit with the static evaluation; the sanitizer build checks every index.
TEST(HardeningTest, SearchPathStopsAtThePlyLimit) {
    const char* const fen = "1k6/ppp5/8/8/8/8/2QQQQ2/K7 w - - 0 1";
    Board board;
    board.inputFen(fen);
    searcher().newSearch(0);
    Settings::getInstance().getRepTable().clear();
    for (const int ply : {Search::MAX_PLY - 6, Search::MAX_PLY - 2, Search::MAX_PLY - 1, Search::MAX_PLY}) {
        SCOPED_TRACE(ply);
        const int score = searcher().alphaBeta(board, 6 * 16, -32000, 32000, true, ply);
        EXPECT_GE(score, -32000);
        EXPECT_LE(score, 32000);
        const int quiet = searcher().quiescentSearch(board, -32000, 32000, ply);
        EXPECT_GE(quiet, -32000);
        EXPECT_LE(quiet, 32000);
        EXPECT_EQ(board.getFen(), fen);
        EXPECT_EQ(board.historyIndex, 0);
    }
    // A whole search of the same position.
    const LineEval result = engine().search(board, 5, 0, 0, 0, false).best;
    EXPECT_TRUE(UciMode::isLegal(result.line[0], board));
    EXPECT_EQ(board.getFen(), fen);
    EXPECT_EQ(board.consistencyFault(), "");
}

// -------------------------------------------------------------------------------------------------
// The program under hostile input

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

class HardeningProgramTest : public ::testing::Test {
protected:
    // Starts the program in UCI mode (or with `args`) and reads its greeting up to `lastGreeting`.
    void start(const std::vector<std::string>& args = {}, const std::string& lastGreeting = "uciok") {
        engine = std::make_unique<EngineProcess>(VARNOLT_BINARY, args, dir.path);
        ASSERT_TRUE(engine->started());
        const std::vector<std::string> greeting =
            engine->readUntil([&](const std::string& l) { return l == lastGreeting; }, 20000);
        ASSERT_FALSE(greeting.empty());
        ASSERT_EQ(greeting.back(), lastGreeting);
    }

    // The lines up to and including the first "bestmove" line; the test fails when none comes.
    std::vector<std::string> untilBestmove(int timeoutMs = 20000) {
        std::vector<std::string> lines = engine->readUntilPrefix("bestmove", timeoutMs);
        EXPECT_TRUE(!lines.empty() && startsWith(lines.back(), "bestmove")) << "no bestmove within " << timeoutMs << " ms";
        return lines;
    }

    // "isready" is answered with "readyok" (after whatever was still due).
    void expectReady(int timeoutMs = 20000) {
        engine->send("isready");
        const std::vector<std::string> lines =
            engine->readUntil([](const std::string& l) { return l == "readyok"; }, timeoutMs);
        EXPECT_TRUE(!lines.empty() && lines.back() == "readyok") << "no readyok within " << timeoutMs << " ms";
    }

    void quitWithStatusZero() {
        engine->send("quit");
        EXPECT_EQ(engine->waitExit(20000), std::optional<int>(0));
    }

    TempDir dir;
    std::unique_ptr<EngineProcess> engine;
};

// The depth of an info line of a completed iteration, or -1.
int infoDepth(const std::string& line) {
    if (!startsWith(line, "info score ")) return -1;
    const std::string::size_type at = line.find(" depth ");
    if (at == std::string::npos) return -1;
    const std::vector<std::string> words = Text::split(line.substr(at + 7));
    const std::optional<int> depth = words.empty() ? std::nullopt : Text::parseInt(words[0]);
    return depth ? *depth : -1;
}

// A depth below 1 that is not 0 (no limit) never equals an iteration depth: the search went on to
// the last iteration without ever reading input, deaf to "stop", "isready" and "quit". It ends
// after the first iteration instead.
TEST_F(HardeningProgramTest, NegativeDepthEndsAfterTheFirstIteration) {
    start();
    engine->send("go depth -1");
    const std::vector<std::string> lines = untilBestmove(10000);
    int deepest = -1;
    for (const std::string& l : lines) deepest = std::max(deepest, infoDepth(l));
    EXPECT_EQ(deepest, 1);
    expectReady();
    quitWithStatusZero();
}

// A depth limit kept from an earlier "go depth" made a pondering search one that neither polls
// the input (fixed depth) nor ends by itself (pondering): "stop" and "ponderhit" were never read.
// A pondering search reads the input whatever its depth limit; after "ponderhit" the limit holds
// again, and an iteration at or past it ends the search.
TEST_F(HardeningProgramTest, PonderingWithAKeptDepthLimitHearsStopAndPonderhit) {
    start();
    for (const char* release : {"stop", "ponderhit"}) {
        SCOPED_TRACE(release);
        engine->send("position startpos");
        engine->send("go depth 1");
        untilBestmove();
        engine->send("go ponder wtime 1000 btime 1000");
        // Let it ponder past the kept limit first.
        EXPECT_EQ(engine->readUntil([](const std::string& l) { return infoDepth(l) >= 3; }, 10000).empty(), false);
        engine->send(release);
        untilBestmove(10000);
        expectReady();
    }
    quitWithStatusZero();
}

// A game longer than the history, in a position where checks abound, and a search on top of it:
// every move is played, and the deepest search path still fits behind the game's plies.
TEST_F(HardeningProgramTest, LongestGameThenASearchFullOfChecks) {
    const std::string fen = "r6k/8/8/8/8/8/8/R1QQ3K w - - 0 1";
    const char* cycle[] = {"a1a2", "a8a7", "a2a1", "a7a8"};
    std::string line = "position fen " + fen + " moves";
    for (int i = 0; i < Board::HISTORY_SIZE + 2000; ++i) line += std::string(" ") + cycle[i % 4];
    start();
    engine->send(line);
    expectReady();
    EXPECT_EQ(engine->errorText(), "");
    Board board;
    board.inputFen(fen);
    for (int i = 0; i < (Board::HISTORY_SIZE + 2000) % 4; ++i) board.makeMove(Uci::receiveMove(cycle[i % 4], board));
    for (int i = 0; i < 3; ++i) {
        engine->send("go depth 5");
        const std::vector<std::string> lines = untilBestmove();
        ASSERT_FALSE(lines.empty());
        const std::vector<std::string> words = Text::split(lines.back());
        ASSERT_GE(words.size(), 2u) << lines.back();
        EXPECT_NE(Uci::receiveMove(words[1], board), 0) << lines.back();
    }
    expectReady();
    quitWithStatusZero();
}

// Ten queens of a side are taken and searched; a FEN with an eleventh, or with a pawn that could
// promote to one, is refused on the error stream and the board stays as it was.
TEST_F(HardeningProgramTest, TenQueensSearchedElevenRefused) {
    start();
    engine->send("position fen QQQQQ3/QQQQQ3/7k/8/8/8/8/K7 w - - 0 1");
    engine->send("go depth 2");
    std::vector<std::string> lines = untilBestmove();
    Board tenQueens;
    tenQueens.inputFen("QQQQQ3/QQQQQ3/7k/8/8/8/8/K7 w - - 0 1");
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(Uci::receiveMove(Text::split(lines.back()).at(1), tenQueens), 0) << lines.back();
    EXPECT_EQ(engine->errorText(), "");
    for (const char* refused : {"QQQQQ3/QQQQQQ2/7k/8/8/8/8/K7 w - - 0 1", "QQQQQ3/QQQQQ1P1/7k/8/8/8/8/K7 w - - 0 1"}) {
        SCOPED_TRACE(refused);
        engine->send("position startpos");
        engine->send(std::string("position fen ") + refused);
        engine->send("go depth 2");
        lines = untilBestmove();
        ASSERT_FALSE(lines.empty());
        Board start;
        start.setupStart();
        EXPECT_NE(Uci::receiveMove(Text::split(lines.back()).at(1), start), 0) << lines.back();
    }
    const std::string errors = engine->errorText();
    EXPECT_NE(errors.find("more than ten pieces of the kind 'Q'"), std::string::npos) << errors;
    EXPECT_NE(errors.find("a promotion could make more than ten pieces of the kind 'Q'"), std::string::npos) << errors;
    quitWithStatusZero();
}

// Large table sizes are taken without a word; one more than the largest is refused on the error
// stream with the range, and the table keeps its size.
TEST_F(HardeningProgramTest, LargestTableSizes) {
    start();
    for (const char* accepted : {"setoption name Hash value 512", "setoption name EvalHash value 32",
                                 "setoption name PawnHash value 32", "setoption name Hash value 1"}) {
        engine->send(accepted);
        expectReady(60000);
    }
    EXPECT_EQ(engine->errorText(), "");
    struct Refusal {
        const char* line;
        const char* range;
    };
    for (const Refusal& r : std::vector<Refusal>{{"setoption name Hash value 65537", "between 1 and 65536"},
                                                 {"setoption name EvalHash value 33", "between 1 and 32"},
                                                 {"setoption name PawnHash value 33", "between 1 and 32"},
                                                 {"setoption name Hash value 0", "between 1 and 65536"},
                                                 {"setoption name Hash value -2147483648", "between 1 and 65536"}}) {
        SCOPED_TRACE(r.line);
        const std::string before = engine->errorText(0);
        engine->send(r.line);
        expectReady();
        const std::string message = engine->errorText().substr(before.size());
        EXPECT_TRUE(startsWith(message, "Failure when parsing set option: ")) << message;
        EXPECT_NE(message.find(r.range), std::string::npos) << message;
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    }
    engine->send("go depth 2");
    untilBestmove();
    quitWithStatusZero();
}

// "evalmirror s" over a test set with a line of a megabyte and hundreds of garbage lines: the
// first line it cannot read ends the run with an "Error: " line on the error stream, the summary
// follows, and the console goes on.
TEST_F(HardeningProgramTest, TestSetWithHugeAndGarbageLines) {
    const std::string good = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    struct File {
        std::string name;
        std::string text;
        const char* summary;
    };
    std::string garbage;
    for (int i = 0; i < 500; ++i) {
        for (int j = 0; j < 40; ++j) garbage += static_cast<char>(1 + (i * 131 + j * 71) % 255);
        garbage += '\n';
    }
    for (char& c : garbage)
        if (c == '\r') c = '#';
    const std::vector<File> files = {
        {"huge.fen", good + "\n" + std::string(1 << 20, 'Q') + "\n" + good + "\n", "Positions: 2 (passed 1) (failed 0)"},
        {"garbage.fen", garbage, "Positions: 1 (passed 0) (failed 0)"},
        {"fenhuge.fen", good + "\n" + good + " " + std::string(1 << 20, '7') + "\n", "Positions: 2 (passed 1) (failed 0)"},
    };
    start({"-console"}, "Welcome to Varnolt v1.0 JA. Type 'help' for commands.");
    for (const File& f : files) {
        SCOPED_TRACE(f.name);
        const std::string path = dir.path + "/" + f.name;
        std::ofstream(path, std::ios::binary) << f.text;
        engine->send("testset " + path);
        engine->send("evalmirror s");
        const std::vector<std::string> lines =
            engine->readUntil([](const std::string& l) { return l.find("Positions: ") != std::string::npos; }, 60000);
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines.back().find(f.summary), std::string::npos) << lines.back();
        const std::string errors = engine->errorText();
        EXPECT_NE(errors.find("Error: "), std::string::npos);
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), &f - files.data() + 1) << errors.substr(0, 500);
    }
    engine->send("eval");
    engine->send("quit");
    EXPECT_EQ(engine->waitExit(20000), std::optional<int>(0));
}


}  // namespace
