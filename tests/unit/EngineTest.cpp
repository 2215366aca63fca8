#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "board/Board.h"
#include "board/Evaluation.h"
#include "board/Move.h"
#include "def/Definitions.h"
#include "engine/Engine.h"
#include "engine/TimeControl.h"
#include "engine/SearchThread.h"
#include "main/Settings.h"
#include "test/Tests.h"
#include "ScriptedHost.h"

namespace {

// The engine of these tests, one for the whole run as a program has one: the depth it carries
// from search to search is part of what they check.
ScriptedHost& host() {
    static ScriptedHost h;
    return h;
}
Engine& engine() {
    static Engine e(Settings::getInstance().getTables(), host());
    return e;
}
// Its main thread, for calling the search's parts directly.
SearchThread& searcher() { return engine().mainThread(); }
// The static evaluation over the tables the main thread searches with.
int staticEval(const Board& board) {
    Settings& s = Settings::getInstance();
    return Evaluation(s.getEvalHash(), s.getPawnHash()).evaluate(board);
}

using D = Definitions;

int sq(const char* name) { return (name[1] - '1') * 16 + (name[0] - 'a'); }

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l)) out.push_back(l);
    return out;
}

// Search state for calling alphaBeta and quiescentSearch directly: the tables of a fresh program,
// no polling, and an iteration depth that no node depth equals, so the repetition test always
// applies.
void directSearchState() {
    Settings::getInstance().useDefaultTables();
    searcher().newSearch(1000);
}

// A search with its info lines captured.
std::string searchOutput(Board& board, int depth) {
    testing::internal::CaptureStdout();
    engine().search(board, depth, 0, 0, 0, false);
    return testing::internal::GetCapturedStdout();
}

// Info lines with the two clock-dependent figures masked.
std::string masked(const std::string& text) {
    static const std::regex clock(" nps \\d+ time \\d+ ");
    return std::regex_replace(text, clock, " nps N time T ");
}

// ---------------------------------------------------------------------------------------------
// Ordering tools.

TEST(EngineTest, SortMovesIsStableAndHighestFirst) {
    struct Case {
        std::vector<int> scores;
        int start, end;
        std::vector<int> expectedMoves;  // moves are numbered 1..n by their original position
    };
    const std::vector<Case> cases = {
        {{5, 1, 5, 3}, 0, 4, {1, 3, 4, 2}},
        {{0, 0, 0}, 0, 3, {1, 2, 3}},
        {{-10000, 7, 0, 7, -3}, 0, 5, {2, 4, 3, 5, 1}},
        // Records outside the range stay where they are.
        {{1, 2, 3, 4, 5}, 1, 4, {1, 4, 3, 2, 5}},
        {{9}, 0, 1, {1}},
        {{3, 9}, 1, 1, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.scores));
        std::vector<Move> moves;
        for (std::size_t i = 0; i < c.scores.size(); ++i) moves.emplace_back(static_cast<int>(i + 1), c.scores[i]);
        Engine::sortMoves(moves.data(), c.start, c.end);
        std::vector<int> got;
        for (const Move& m : moves) got.push_back(m.move);
        EXPECT_EQ(got, c.expectedMoves);
    }
}

TEST(EngineTest, AddKillerKeepsTwoDistinctMoves) {
    Engine::KillerMoves k;
    k.clear();
    k.addKiller(3, 100);
    EXPECT_EQ(k.getPrimary(3), 100);
    EXPECT_EQ(k.getSecondary(3), 0);
    k.addKiller(3, 100);  // the same move again: nothing moves down
    EXPECT_EQ(k.getPrimary(3), 100);
    EXPECT_EQ(k.getSecondary(3), 0);
    k.addKiller(3, 200);
    EXPECT_EQ(k.getPrimary(3), 200);
    EXPECT_EQ(k.getSecondary(3), 100);
    k.addKiller(3, 100);  // the old secondary comes back as primary
    EXPECT_EQ(k.getPrimary(3), 100);
    EXPECT_EQ(k.getSecondary(3), 200);
    EXPECT_EQ(k.getPrimary(4), 0);
    k.addKiller(Search::MAX_PLY, 7);  // the deepest row exists
    EXPECT_EQ(k.getPrimary(Search::MAX_PLY), 7);
}

// ---------------------------------------------------------------------------------------------
// Time budget and info lines.

TEST(EngineTest, CalculateTime) {
    struct Case {
        int timeLeft, increment, movetime, expected;
    };
    constexpr Case cases[] = {
        {60000, 0, 0, 1500}, {300000, 2000, 0, 9500}, {1000, 2000, 0, 500}, {400, 1000, 0, 100},
        {0, 0, 0, 100},      {60000, 0, 5000, 5000},  {0, 0, 2000, 2000},   {99990000, 0, 0, 2499750},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.timeLeft << " " << c.increment << " " << c.movetime);
        EXPECT_EQ(TimeControl::calculateTime(c.timeLeft, c.increment, c.movetime), c.expected);
    }
}

TEST(EngineTest, MateDistance) {
    struct Case {
        int eval, moves;
    };
    constexpr Case cases[] = {{31998, 1}, {31997, 1}, {31996, 2}, {31995, 2}, {31993, 3}, {31000, 500},
                              {-31998, -1}, {-31997, -1}, {-31996, -2}, {-31995, -2}, {-31994, -3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.eval);
        EXPECT_EQ(Search::mateIn(c.eval), c.moves);
    }
}

// ---------------------------------------------------------------------------------------------
// Quiescence search.

TEST(EngineTest, QuiescenceStandPatAndMate) {
    directSearchState();
    Board board;
    // White is a queen up, nothing to capture: stand pat.
    board.inputFen("4k3/8/8/8/8/8/8/3QK3 w - - 0 1");
    const int standPat = staticEval(board);
    EXPECT_EQ(searcher().quiescentSearch(board, -50, -10, 1), -10);  // at or above beta: exactly beta
    EXPECT_EQ(searcher().quiescentSearch(board, -32000, 32000, 1), standPat);
    EXPECT_EQ(searcher().quiescentSearch(board, standPat + 5, standPat + 10, 1), standPat + 5);
    // Checkmated: ply - 31999, below any window.
    board.inputFen("7k/6Q1/6K1/8/8/8/8/8 b - - 0 1");
    EXPECT_EQ(searcher().quiescentSearch(board, -32000, 32000, 7), -31992);
    EXPECT_EQ(searcher().quiescentSearch(board, 0, 100, 1), -31998);
    // Stalemate is not seen here: the stand pat stands.
    board.inputFen("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    EXPECT_EQ(searcher().quiescentSearch(board, -32000, 32000, 2), staticEval(board));
}

TEST(EngineTest, QuiescenceExchangePruning) {
    struct Case {
        const char* name;
        const char* fen;
        std::int64_t nodes;  // moves made by the quiescence search
    };
    constexpr Case cases[] = {
        // Rook takes a pawn defended by a pawn: -400, skipped.
        {"losing capture skipped", "4k3/8/2p5/3p4/8/8/8/3RK3 w - - 0 1", 0},
        // Pawn takes rook: no exchange test, searched.
        {"pawn takes rook", "4k3/8/8/3r4/4P3/8/8/4K3 w - - 0 1", 1},
        // Bishop takes knight defended by a pawn: equal values, no exchange test, searched (and the
        // pawn's recapture below it).
        {"bishop takes defended knight", "4k3/8/2p5/3n4/4B3/8/8/4K3 w - - 0 1", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        directSearchState();
        Board board;
        board.inputFen(c.fen);
        searcher().quiescentSearch(board, -32000, 32000, 1);
        EXPECT_EQ(searcher().pendingNodes(), c.nodes);
    }
}

TEST(EngineTest, QuiescenceOrder) {
    directSearchState();
    Board board;
    // A quiet queen promotion, and a pawn and a rook that can each take the queen on b6.
    board.inputFen("4k3/6P1/1q6/2P5/8/8/8/1R2K3 w - - 0 1");
    searcher().quiescentSearch(board, -32000, 32000, 3);
    const auto& row = searcher().moveRow(3);
    EXPECT_EQ(row[0].score, Engine::ORDER_QUEEN_PROMOTION);
    EXPECT_EQ(Move::moveType(row[0].move), D::PROMOTION_QUEEN);
    EXPECT_EQ(row[1].score, 249500);  // pawn takes queen
    EXPECT_EQ(Move::pieceMoving(row[1].move), D::W_PAWN);
    EXPECT_EQ(row[2].score, 249100);  // rook takes queen
    EXPECT_EQ(Move::pieceMoving(row[2].move), D::W_ROOK);
}

// ---------------------------------------------------------------------------------------------
// Alpha-beta nodes.

TEST(EngineTest, AlphaBetaTerminalScores) {
    struct Case {
        const char* name;
        const char* fen;
        int depth, ply, expected;
    };
    constexpr Case cases[] = {
        {"mated at ply 1", "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", 16, 1, -31998},
        {"mated at ply 4", "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", 32, 4, -31995},
        {"stalemate", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 32, 1, 0},
        // Mate in one on the board, but the fifty-move count has run out.
        {"fifty moves", "7k/8/6K1/8/8/8/8/5Q2 w - - 99 80", 48, 1, 0},
        {"mate in one found", "7k/8/6K1/8/8/8/8/5Q2 w - - 0 80", 32, 1, 31997},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        directSearchState();
        Board board;
        board.inputFen(c.fen);
        // The count has run out: a hundred plies without capture or pawn move.
        if (board.movesFifty == 99) board.movesFifty = 100;
        EXPECT_EQ(searcher().alphaBeta(board, c.depth, -32000, 32000, true, c.ply), c.expected);
    }
}

TEST(EngineTest, AlphaBetaRepetitionAndTable) {
    directSearchState();
    Board board;
    board.inputFen("7k/8/6K1/8/8/8/8/5Q2 w - - 0 1");
    RepTable& rep = Settings::getInstance().getRepTable();
    TranspositionTable& tt = Settings::getInstance().getTranspositionTable();

    // A position of the game met again below the root is a draw, mate or not.
    rep.recordRep(board.zobristKey);
    EXPECT_EQ(searcher().alphaBeta(board, 48, -32000, 32000, true, 2), 0);
    // Unless the node's plies equal the iteration depth (the one-ply scoring of the next search).
    searcher().newSearch(3);
    EXPECT_EQ(searcher().alphaBeta(board, 48, -32000, 32000, true, 2), 31996);
    rep.clear();
    searcher().newSearch(1000);

    // An exact entry of 5 plies answers a probe of 5 plies, before the check extension.
    board.inputFen("4k3/8/8/8/8/8/4q3/4K3 w - - 0 1");  // white is in check
    tt.record(board.zobristKey, 5, TranspositionTable::HASH_EXACT, 123, 0);
    EXPECT_EQ(searcher().alphaBeta(board, 80, -32000, 32000, true, 1), 123);
    // A deeper probe searches instead.
    EXPECT_NE(searcher().alphaBeta(board, 96, -32000, 32000, true, 1), 123);
    // Bounds answer only on their side of the window.
    tt.record(board.zobristKey, 5, TranspositionTable::HASH_UPPER, -500, 0);
    EXPECT_EQ(searcher().alphaBeta(board, 80, -400, -300, true, 1), -500);
    tt.record(board.zobristKey, 5, TranspositionTable::HASH_LOWER, 700, 0);
    EXPECT_EQ(searcher().alphaBeta(board, 80, 300, 400, true, 1), 700);
}

// A node works in its own row and those below it; the rows of its ancestors stay as they were.
TEST(EngineTest, NodeLeavesShallowerRowsAndBoard) {
    directSearchState();
    Board board;
    board.inputFen(Tests::positions[0]);
    for (int p = 0; p < 4; ++p)
        for (Move& m : searcher().moveRow(p)) m = Move(p + 1, -p);
    const std::string fen = board.getFen();
    const std::int64_t key = board.zobristKey;
    const int index = board.historyIndex;
    searcher().alphaBeta(board, 6 * 16, -32000, 32000, true, 4);
    for (int p = 0; p < 4; ++p)
        for (const Move& m : searcher().moveRow(p)) ASSERT_TRUE(m.move == p + 1 && m.score == -p) << p;
    EXPECT_EQ(board.getFen(), fen);
    EXPECT_EQ(board.zobristKey, key);
    EXPECT_EQ(board.historyIndex, index);
}

// Beyond the deepest row a node answers with the static evaluation.
TEST(EngineTest, HardPlyLimit) {
    directSearchState();
    Board board;
    board.inputFen(Tests::positions[4]);
    const int eval = staticEval(board);
    EXPECT_EQ(searcher().alphaBeta(board, 10 * 16, -32000, 32000, true, Search::MAX_PLY), eval);
    EXPECT_EQ(searcher().quiescentSearch(board, -32000, 32000, Search::MAX_PLY), eval);
    EXPECT_EQ(searcher().quiescentSearch(board, eval + 1, eval + 2, Search::MAX_PLY), eval + 1);
    // Nodes just above the limit search normally and stay inside every array.
    const std::string fen = board.getFen();
    searcher().alphaBeta(board, 4 * 16, -32000, 32000, true, Search::MAX_PLY - 3);
    searcher().quiescentSearch(board, -32000, 32000, Search::MAX_PLY - 1);
    EXPECT_EQ(board.getFen(), fen);
}

// ---------------------------------------------------------------------------------------------
// Whole searches.

TEST(EngineTest, NoLegalMove) {
    Settings::getInstance().useDefaultTables();
    Board board;
    for (const char* fen : {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"}) {
        SCOPED_TRACE(fen);
        // A search with moves first, so that every field of the result has something to forget.
        Board other;
        other.setupStart();
        testing::internal::CaptureStdout();
        ASSERT_NE(engine().search(other, 2, 0, 0, 0, false).onePlyBestMove, 0);
        testing::internal::GetCapturedStdout();
        board.inputFen(fen);
        testing::internal::CaptureStdout();
        const SearchResult& result = engine().search(board, 5, 0, 0, 0, false);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(result.best.line, LineEval().line);
        EXPECT_EQ(result.best.eval, 0);
        EXPECT_EQ(result.onePlyBestMove, 0);
        EXPECT_EQ(result.firstRootMove, 0);
        EXPECT_EQ(result.completedDepth, 0);
        EXPECT_EQ(result.nodes, 0);
    }
}

TEST(EngineTest, InfoLinesPerIteration) {
    Settings::getInstance().useDefaultTables();
    Board board;
    board.setupStart();
    std::vector<std::string> out = lines(searchOutput(board, 1));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(std::regex_match(out[0], std::regex("info score cp -?\\d+ depth 1 nodes \\d+ nps \\d+ time \\d+ pv "
                                                    "([a-h][1-8][a-h][1-8][qrbn]? )+")))
        << out[0];

    out = lines(searchOutput(board, 4));
    ASSERT_EQ(out.size(), 4u);
    const std::regex info("info score cp -?\\d+ depth (\\d+) nodes (\\d+) nps \\d+ time \\d+ pv ([a-h][1-8][a-h][1-8][qrbn]? )+");
    std::int64_t lastNodes = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(out[i], m, info)) << out[i];
        EXPECT_EQ(std::stoi(m[1]), static_cast<int>(i + 1));
        const std::int64_t nodes = std::stoll(m[2]);
        EXPECT_GE(nodes, lastNodes);
        lastNodes = nodes;
    }
    EXPECT_EQ(searcher().nodes(), lastNodes);
}

TEST(EngineTest, MateInOneEndsTheSearch) {
    Settings::getInstance().useDefaultTables();
    Board board;
    board.inputFen("7k/8/6K1/8/8/8/8/5Q2 w - - 0 1");
    std::vector<std::string> out = lines(searchOutput(board, 9));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].rfind("info score mate 1 depth 1 ", 0), 0u) << out[0];
}

// The flags the front end reads are set afresh by every search.
TEST(EngineTest, SearchResetsFrontEndFlags) {
    Settings::getInstance().useDefaultTables();
    Board board;
    board.inputFen("4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1");
    // A pondering search that hears "ponderhit" and then "stop" leaves both flags set.
    Limits pondering;
    pondering.ponder = true;
    pondering.movetime = 60000;
    host().play({HostSignal::PONDERHIT, HostSignal::STOP});
    testing::internal::CaptureStdout();
    const SearchResult& first = engine().search(board, pondering);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(first.stopReceived);
    ASSERT_TRUE(first.ponderhitReceived);
    host().play({});
    testing::internal::CaptureStdout();
    const SearchResult& result = engine().search(board, 3, 0, 0, 0, false);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(result.stopReceived);
    EXPECT_FALSE(result.ponderhitReceived);
    EXPECT_FALSE(result.quitReceived);
    EXPECT_FALSE(result.stillPondering);
    // The pawn takes the queen: the best one-ply score and the search's answer.
    const int exd5 = Move::createMove(D::W_PAWN, sq("e4"), sq("d5"), D::B_QUEEN, 0, 0);
    EXPECT_EQ(result.onePlyBestMove, exd5);
    EXPECT_EQ(result.best.line[0], exd5);
    EXPECT_EQ(result.completedDepth, 3);
}

// The search takes back everything it does: board, keys, history and the repetition table.
TEST(EngineTest, SearchLeavesBoardAndRepetitionTable) {
    Settings::getInstance().useDefaultTables();
    Board board;
    board.setupStart();
    RepTable& rep = Settings::getInstance().getRepTable();
    rep.recordRep(board.zobristKey);
    for (const auto& [piece, from, to] : std::vector<std::tuple<int, const char*, const char*>>{
             {D::W_KNIGHT, "g1", "f3"}, {D::B_KNIGHT, "g8", "f6"}, {D::W_KNIGHT, "f3", "g1"}, {D::B_KNIGHT, "f6", "g8"}}) {
        board.makeMove(Move::createMove(piece, sq(from), sq(to), 0, 0, 0));
        rep.recordRep(board.zobristKey);
    }
    const std::string fen = board.getFen();
    const std::int64_t key = board.zobristKey;
    const std::int64_t pawnKey = board.pawnZobristKey;
    const int index = board.historyIndex;
    const auto history = board.history;
    const std::vector<std::int64_t> repBefore = rep.hashtable;

    searchOutput(board, 6);

    EXPECT_EQ(board.getFen(), fen);
    EXPECT_EQ(board.zobristKey, key);
    EXPECT_EQ(board.pawnZobristKey, pawnKey);
    EXPECT_EQ(board.historyIndex, index);
    EXPECT_TRUE(std::equal(history.begin(), history.begin() + index, board.history.begin()));
    EXPECT_TRUE(rep.hashtable == repBefore);
}

TEST(EngineTest, FixedDepthSearchIsRepeatable) {
    Board board;
    std::string first, second;
    for (std::string* out : {&first, &second}) {
        Settings::getInstance().useDefaultTables();
        board.inputFen(Tests::positions[6]);
        *out = masked(searchOutput(board, 6));
    }
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, second);
}

// ---------------------------------------------------------------------------------------------
// Mates found at depth 2N + 1: positions from random games, each mate length and the first move
// checked against an outside engine when the table was made.

struct MateCase {
    const char* fen;
    int moves;
    const char* firstMove;
};

constexpr MateCase MATE_CASES[] = {
    {"7k/8/6K1/8/8/8/8/5Q2 w - - 0 1", 1, "f1f8"},
    {"1rb2Q2/pp1kn2p/2pp4/1B4B1/3P4/8/PPP2PPP/RN2K1NR w KQ - 1 15", 1, "f8e7"},
    {"r3k2r/pp3pp1/n4n2/1Nbq3p/4ppbP/P7/RPP2PP1/5KNR b kq - 3 12", 1, "d5d1"},
    {"r3kbnr/pp2pp1p/2p3p1/P6P/5Bb1/3q4/1Pn2PK1/RN4R1 b kq - 5 18", 1, "d3h3"},
    {"rnbqkb1r/1p1pp2p/3P1p2/p4P2/2B5/2N5/PPP2PPP/R2QK1NR w KQkq - 0 10", 1, "d1h5"},
    {"rnb1r1k1/1pq2pbp/p5pn/7P/PPpP2P1/2p2K2/2P5/RQ3Bq1 b - - 2 21", 1, "e8e3"},
    {"1n4Q1/1r1kp1p1/b1pBN3/pp1p1P2/3P2P1/8/PPP2P1P/RN2KB1R w KQ - 3 18", 1, "g8d8"},
    {"r1bq1rk1/ppp2ppp/2n5/2Ppp3/1b6/P7/1PKPPnPP/RNB2BNR b - - 0 10", 1, "c6d4"},
    {"1rb2k1r/p1pp1pb1/5pp1/3Q3p/2B5/4BN2/PPP2PPP/RN2R1K1 w - - 1 16", 1, "d5f7"},
    {"r3k2r/1p3ppp/2pb1n2/q1npPb2/P3P3/5P1N/6BP/3rBK1R b kq - 0 17", 1, "a5e1"},
    {"r1bqk3/ppp3p1/2n3n1/3pp3/P7/N1PPPPK1/1P5r/1R3BN1 b q - 0 20", 1, "d8h4"},
    {"Qn3kr1/2p1ppbp/3p2p1/8/p2PPBB1/5N2/PPPN1PPP/R4RK1 w - - 3 17", 1, "a8b8"},
    {"r2k3r/1bpn2p1/pB6/3p4/3pn2P/4P3/P1P2q2/2R2B1K b - - 2 26", 1, "e4g3"},
    {"r1b1k1nr/ppp2pp1/B6p/1Kb1p3/1n1qP2P/6P1/P1PP4/R1BQ2NR b kq - 9 14", 2, "c8d7"},
    {"r1bqkbnr/3pp1p1/n1P4p/pB3p2/4P3/2N5/PPP2PPP/R1BQK1NR w KQkq - 0 7", 2, "d1h5"},
    {"rnb1k2r/pppp1ppp/8/2b5/4q3/NP4P1/P1PP1n1P/1RB2K1R b kq - 2 14", 2, "e4h1"},
    {"2b3kr/1pNp2pp/r1nQ3n/2P1PpN1/p7/P3P3/P4PPP/R1B1KB1R w KQ - 1 15", 2, "f1c4"},
    {"r3kb1r/ppp1pp1p/6p1/4P3/1npqN1n1/3B4/PP1K1PPP/R1B4R b kq - 1 11", 2, "d4d3"},
    {"r1bk2r1/2p2p1p/3NpP2/p7/2B3pP/P3B3/1P3PP1/3RK1NR w K - 1 19", 2, "d6b7"},
    {"2r4k/p2P1pbB/2p2p2/1P6/3PQ2p/4B3/NP2NPPP/R4RK1 w - - 0 22", 2, "d7c8q"},
    {"r1b1kb1r/p1pp1p1p/1pP3pn/3Qp1B1/8/2N5/PPP1PPPP/R3KBNR w KQkq - 0 7", 2, "d5e5"},
    {"r1b1k1nQ/p2p4/2p1p2b/2n3B1/B1PPN2p/5N1P/PP3PP1/R2Q1RK1 w - - 1 18", 2, "h8g8"},
    {"r3kbn1/1pP1pp2/p6p/8/4P1p1/1Q2BP1P/PPP4P/RN2KBNR w KQq - 0 13", 2, "f1b5"},
    {"rn2kbnr/ppp2ppp/8/4p1P1/2p1PP2/7b/PP1P3P/RNBQK1Nq b Qkq - 0 7", 2, "h1g1"},
    {"r1bk2n1/3p2N1/2nQ3B/1pp1p2p/p1B1P3/P4N2/P1P2PPP/R3K2R w KQ - 0 14", 2, "g7e6"},
    {"1rb3k1/2pP1r1p/p5p1/1p1QppB1/2P1P3/8/PP3PPP/RN2KBNR w KQ - 1 15", 3, "d7d8q"},
    {"rnb1k2r/pppp1ppp/8/2bq4/8/NP4P1/P1PPKn1P/1RB4R b kq - 0 13", 3, "d5e4"},
    {"1kbr2nr/ppp2pp1/2n5/3p4/5P2/bP1P3P/P1qBKP2/5B1R b - - 1 18", 3, "c6d4"},
    {"r2k3r/1bpn2p1/pB1b4/3p4/3pn2P/4Pq2/P1P4Q/2R2BK1 b - - 0 24", 3, "d6h2"},
    {"r3k2r/ppp1bppp/2n5/6B1/3p2b1/1Pn1P3/PQP2P1P/R3K1Nq b Qkq - 1 13", 3, "h1g1"},
    {"rnb2rk1/ppp2ppp/8/8/1bp1np2/N5qP/P1PPK3/R1B2B1R b - - 1 12", 3, "b4d2"},
    {"1n1qkb2/r1p1pp1Q/p1b5/1p1p3Q/3P4/P2B4/1PPN1PPP/R1B1K1NR w KQ - 1 12", 3, "h7f7"},
    {"r1b1kbnr/pp3pp1/7p/q2pn3/P2PP1PP/8/3Q1P2/qN2KB1R b Kkq - 2 13", 3, "a1b1"},
    {"5b1r/N2Ppkpp/bp6/8/p3PB2/5N2/PP3PPP/2RQK2R w K - 1 19", 3, "f3g5"},
    {"r3k2r/1p2bbp1/5p1p/p2ppP2/P1n1n2P/2PPP1P1/R1P4R/1qB1KQN1 b kq - 0 22", 3, "b1c1"},
    {"r4rk1/ppp2ppp/4bn2/PBb1p3/1PPn3P/2NK1P2/3P2P1/2B3q1 b - - 2 18", 3, "g1f1"},
    {"r1b3n1/1p3Qpr/p1pkp3/3PN2p/8/2N4P/PPP2PP1/R1B1KB1R w KQ - 4 14", 3, "e5c4"},
};

TEST(EngineTest, FindsMates) {
    for (const MateCase& c : MATE_CASES) {
        SCOPED_TRACE(c.fen);
        Settings::getInstance().useDefaultTables();
        Board board;
        board.inputFen(c.fen);
        const std::vector<std::string> out = lines(searchOutput(board, 2 * c.moves + 1));
        ASSERT_FALSE(out.empty());
        const std::string expected = "info score mate " + std::to_string(c.moves) + " ";
        EXPECT_EQ(out.back().rfind(expected, 0), 0u) << out.back();
        EXPECT_NE(out.back().find(" pv " + std::string(c.firstMove) + " "), std::string::npos) << out.back();
    }
}

// ---------------------------------------------------------------------------------------------
// The node signature: the middle-game suite at depth 5, tables cleared as the speed test clears
// them, summed over the positions. Any change of search or evaluation moves it.

constexpr int SIGNATURE_DEPTH = 5;
constexpr std::int64_t NODE_SIGNATURE = 1104255;

std::int64_t suiteNodes() {
    Settings::getInstance().useDefaultTables();
    Settings& s = Settings::getInstance();
    Board board;
    std::int64_t sum = 0;
    testing::internal::CaptureStdout();
    for (const char* fen : Tests::positions) {
        s.getTranspositionTable().clear();
        s.getPawnHash().clear();
        s.getEvalHash().clear();
        board.inputFen(fen);
        sum += engine().search(board, SIGNATURE_DEPTH, 0, 0, 0, false).nodes;
    }
    testing::internal::GetCapturedStdout();
    return sum;
}

TEST(EngineTest, NodeSignature) {
    const std::int64_t first = suiteNodes();
    EXPECT_EQ(suiteNodes(), first);
    EXPECT_EQ(first, NODE_SIGNATURE);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The budget against the clock, and the limits hosts send.

TEST(EngineTest, BudgetFitsTheClock) {
    struct Case {
        int timeLeft, increment, movetime, movesToGo;
        bool clockGiven, safe;
        int overhead, expected;
    };
    const Case cases[] = {
        // Without the safe cap: the design's rows, untouched.
        {60000, 0, 0, 0, true, false, 0, 1500},
        {50, 1000, 0, 0, true, false, 0, 100},
        // The rows that fit the clock stay as they are.
        {60000, 0, 0, 0, true, true, 30, 1500},
        {300000, 2000, 0, 0, true, true, 30, 9500},
        {1000, 2000, 0, 0, true, true, 30, 500},
        // Those that do not are cut to the clock less the overhead, never below 0.
        {400, 1000, 0, 0, true, true, 30, 100},
        {50, 1000, 0, 0, true, true, 30, 20},
        {50, 1000, 0, 0, true, true, 0, 50},
        {20, 1000, 0, 0, true, true, 30, 0},
        {0, 0, 0, 0, true, true, 30, 0},
        {-200, 100, 0, 0, true, true, 30, 0},
        // A movetime is a clock for this move.
        {0, 0, 1000, 0, false, true, 30, 970},
        {0, 0, 10, 0, false, true, 30, 0},
        {200, 0, 1000, 0, true, true, 30, 170},
        // No clock given at all: the design's short default.
        {0, 0, 0, 0, false, true, 30, 100},
        // movestogo: 40 and more is the design's fortieth; fewer moves share the clock, and the last
        // one keeps half of it.
        {40000, 0, 0, 40, true, true, 30, 1000},
        {40000, 0, 0, 60, true, true, 30, 1000},
        {40000, 0, 0, 1, true, true, 30, 20000},
        {40000, 0, 0, 9, true, true, 30, 4000},
        {40000, 500, 0, 1, true, true, 30, 20500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.timeLeft << " " << c.increment << " " << c.movetime << " " << c.movesToGo
                                        << " " << c.safe << " " << c.overhead);
        Limits limits;
        limits.timeLeft = c.timeLeft;
        limits.increment = c.increment;
        limits.movetime = c.movetime;
        limits.movesToGo = c.movesToGo;
        limits.clockGiven = c.clockGiven;
        limits.safeClock = c.safe;
        limits.moveOverhead = c.overhead;
        EXPECT_EQ(TimeControl::budgetFor(limits), c.expected);
    }
}

// A search cut short before its one-ply scoring is complete still names a legal move: the best
// of those it scored, else the first root move.
TEST(EngineTest, NodeLimitBeforeTheFirstIteration) {
    Settings::getInstance().useDefaultTables();
    Board board;
    board.setupStart();
    Limits limits;
    limits.nodes = 1;
    testing::internal::CaptureStdout();
    const SearchResult& result = engine().search(board, limits);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(result.best.line[0], 0);
    EXPECT_NE(result.firstRootMove, 0);
    // Every move scored before the stop is a root move; the first of all is always known.
    std::array<Move, 256> moves;
    const int count = board.gen_allLegalMoves(moves.data(), 0);
    EXPECT_EQ(result.firstRootMove, moves[0].move);
    if (result.onePlyBestMove != 0) {
        bool found = false;
        for (int i = 0; i < count; ++i) found = found || moves[i].move == result.onePlyBestMove;
        EXPECT_TRUE(found);
    }
}

// The same node limit gives the same tree, whatever the clock does.
TEST(EngineTest, NodeLimitIsReproducible) {
    std::string first;
    for (int run = 0; run < 2; ++run) {
        // Set afresh, as a host's "position" does: a search may leave the piece lists in another
        // order, and with them the order of the moves.
        Board board;
        board.inputFen("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
        Settings::getInstance().useDefaultTables();
        Limits limits;
        limits.nodes = 30000;
        testing::internal::CaptureStdout();
        const LineEval r = engine().search(board, limits).best;
        std::string out = testing::internal::GetCapturedStdout();
        // Only the time and the rate may differ.
        out = std::regex_replace(out, std::regex(" nps [0-9]+ time [0-9]+"), "");
        out += Move::inputNotation(r.line[0]);
        if (run == 0) first = out;
        else EXPECT_EQ(out, first);
    }
    EXPECT_NE(first.find("depth"), std::string::npos);
}

TEST(EngineTest, SearchMovesRestrictTheRoot) {
    Settings::getInstance().useDefaultTables();
    Board board;
    board.inputFen("4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1");  // exd5 wins the queen
    std::array<Move, 256> moves;
    const int count = board.gen_allLegalMoves(moves.data(), 0);
    int kingMove = 0;
    for (int i = 0; i < count; ++i)
        if (Move::inputNotation(moves[i].move) == "e1f1") kingMove = moves[i].move;
    ASSERT_NE(kingMove, 0);
    Limits limits;
    limits.depth = 4;
    limits.searchMoves[0] = kingMove;
    limits.searchMovesCount = 1;
    testing::internal::CaptureStdout();
    const SearchResult& restricted = engine().search(board, limits);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(restricted.best.line[0], kingMove);
    EXPECT_EQ(restricted.firstRootMove, kingMove);
    // A list without a legal move restricts nothing.
    limits.searchMoves[0] = kingMove + 1;
    testing::internal::CaptureStdout();
    const LineEval all = engine().search(board, limits).best;
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Move::inputNotation(all.line[0]), "e4d5");
}

// "go mate 2" on a mate in two ends with that mate, at no fixed depth and with no clock.
TEST(EngineTest, MateLimitStopsAtTheMate) {
    Settings::getInstance().useDefaultTables();
    Board board;
    board.inputFen("r1bqkbnr/3pp1p1/n1P4p/pB3p2/4P3/2N5/PPP2PPP/R1BQK1NR w KQkq - 0 7");
    Limits limits;
    limits.mate = 2;
    testing::internal::CaptureStdout();
    const LineEval r = engine().search(board, limits).best;
    const std::vector<std::string> out = lines(testing::internal::GetCapturedStdout());
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back().rfind("info score mate 2 ", 0), 0u) << out.back();
    EXPECT_EQ(Move::inputNotation(r.line[0]), "d1h5");
    // The first line that shows the mate is the last one.
    for (std::size_t i = 0; i + 1 < out.size(); ++i) EXPECT_EQ(out[i].find("score mate"), std::string::npos) << out[i];
}
