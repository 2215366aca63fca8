#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <unistd.h>
#include <vector>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "Chess960Starts.h"
#include "ListDifference.h"
#include "board/Board.h"
#include "test/Perft.h"

namespace {

struct PerftCase {
    const char* fen;
    int depth;
    std::int64_t nodes;
};

constexpr PerftCase PERFT_CASES[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 1, 20},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 2, 400},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 3, 8902},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 4, 197281},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 1, 48},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 2, 2039},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3, 97862},
    {"8/3K4/2p5/p2b2r1/5k2/8/8/1q6 b - - 1 67", 1, 50},
    {"8/3K4/2p5/p2b2r1/5k2/8/8/1q6 b - - 1 67", 2, 279},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4, 43238},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 5, 674624},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3, 9467},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3, 62379},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 3, 89890},
    // A position with 218 legal moves: more than a buffer of 128 could hold.
    {"R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1", 1, 218},
    {"R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1", 2, 99},
    // Checkmate and stalemate: no moves at any depth.
    {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", 1, 0},
    {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", 3, 0},
    {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 2, 0},
};

TEST(PerftTest, KnownCounts) {
    for (const PerftCase& c : PERFT_CASES) {
        SCOPED_TRACE(std::string(c.fen) + " depth " + std::to_string(c.depth));
        Board board;
        board.inputFen(c.fen);
        const std::int64_t key = board.zobristKey;
        const std::string fen = board.getFen();
        EXPECT_EQ(Perft::miniMax(board, c.depth), c.nodes);
        EXPECT_EQ(board.zobristKey, key);
        EXPECT_EQ(board.getFen(), fen);
        EXPECT_EQ(board.historyIndex, 0);
    }
}

// Output of a call, captured from std::cout.
class CoutCapture {
public:
    CoutCapture() : old(std::cout.rdbuf(text.rdbuf())) {}
    ~CoutCapture() { std::cout.rdbuf(old); }
    std::string str() const { return text.str(); }

private:
    std::stringstream text;
    std::streambuf* old;
};

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

TEST(PerftTest, DepthZeroAndBelowCountThePositionItself) {
    Board board;
    board.setupStart();
    EXPECT_EQ(Perft::miniMax(board, 0), 1);
    EXPECT_EQ(Perft::miniMax(board, -3), 1);
    CoutCapture capture;
    EXPECT_EQ(Perft::perft(board, 0, false), 1);
    const std::vector<std::string> out = lines(capture.str());
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].rfind("Time: ", 0), 0u);
}

TEST(PerftTest, DivideOutput) {
    Board board;
    board.setupStart();
    std::string text;
    {
        CoutCapture capture;
        EXPECT_EQ(Perft::perft(board, 2, true), 400);
        text = capture.str();
    }
    std::vector<std::string> out = lines(text);
    ASSERT_EQ(out.size(), 21u);
    EXPECT_EQ(out[0], "a2a3 20");
    EXPECT_EQ(out[9], "e2e4 20");
    EXPECT_EQ(out[19], "g1f3 20");
    EXPECT_EQ(out[20], "Moves: 20");
    {
        CoutCapture capture;
        EXPECT_EQ(Perft::divide(board, 1), 20);
        text = capture.str();
    }
    out = lines(text);
    ASSERT_EQ(out.size(), 21u);
    EXPECT_EQ(out[17], "b1a3 1");
    // A mated side has no moves to list.
    board.inputFen("rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3");
    {
        CoutCapture capture;
        EXPECT_EQ(Perft::divide(board, 3), 0);
        text = capture.str();
    }
    EXPECT_EQ(text, "Moves: 0\n");
}

TEST(PerftTest, ConvertMillis) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0.000"},        {5, "0.005"},         {42, "0.042"},         {1234, "1.234"},
        {59999, "59.999"},   {61005, "01:01.005"}, {754321, "12:34.321"}, {60000, "01:00.000"},
        {600000, "10:00.000"}, {3600000, "60:00.000"}, {569999, "09:29.999"},
    };
    for (const auto& [millis, text] : cases) {
        SCOPED_TRACE(millis);
        EXPECT_EQ(Perft::convertMillis(millis), text);
    }
}

// Walks the tree and checks lists, squares and both keys after every make and every unmake.
void walkChecked(Board& board, int depth, int& checked) {
    if (depth == 0) return;
    Move moves[256];
    const int n = board.gen_allLegalMoves(moves, 0);
    for (int i = 0; i < n; ++i) {
        board.makeMove(moves[i].move);
        ASSERT_EQ(board.consistencyFault(), "") << "after " << Move::inputNotation(moves[i].move);
        walkChecked(board, depth - 1, checked);
        board.unmakeMove(moves[i].move);
        ASSERT_EQ(board.consistencyFault(), "") << "after taking back " << Move::inputNotation(moves[i].move);
        ++checked;
    }
}

const char* const SPECIAL_POSITIONS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/3K4/2p5/p2b2r1/5k2/8/8/1q6 b - - 1 67",
    "8/7p/p5pb/4k3/P1pPn3/8/P5PP/1rB2RK1 b - d3 0 28",
    "rnbqkb1r/ppppp1pp/7n/4Pp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/8/8/KPp4r/8/8/8/7k w - c6 0 1",               // en passant would uncover a rank check
    "8/8/8/8/k2Pp2Q/8/8/3K4 b - d3 0 1",             // the same for black
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",       // promotions with and without capture
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N w - - 0 1",
    "4r2k/8/8/8/8/3n4/8/4K3 w - - 0 1",              // double check
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1",           // castling both ways for both sides
    "4k3/8/8/8/8/8/8/4K2R w K - 0 1",
    "3k4/8/8/2b5/8/8/8/R3K3 w Q - 0 1",              // long castling while b1 is attacked is fine
    "4k3/4r3/8/8/8/8/3PPP2/R3K2R w KQ - 0 1",        // in check: no castling
    "8/8/4k3/8/2p5/8/B2P4/4K3 w - - 0 1",            // pinned pawns and a double step into a pin
    "R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1",
};

TEST(PerftTest, IncrementalStateStaysConsistent) {
    for (const char* fen : SPECIAL_POSITIONS) {
        SCOPED_TRACE(fen);
        Board board;
        board.inputFen(fen);
        int checked = 0;
        walkChecked(board, 3, checked);
        EXPECT_GT(checked, 0);
        EXPECT_EQ(board.getFen(), Board(board).getFen());
    }
}

// Positions reached by random legal playouts (fixed seed) from the suite and the special
// positions, every few plies.
std::vector<std::string> playoutPositions(int playoutsPerStart, int plies, int every, std::vector<std::string>* inCheck) {
    std::mt19937 random(20261222);
    std::vector<std::string> out;
    for (const char* fen : SPECIAL_POSITIONS) {
        for (int p = 0; p < playoutsPerStart; ++p) {
            Board board;
            board.inputFen(fen);
            for (int ply = 1; ply <= plies; ++ply) {
                Move moves[256];
                const int n = board.gen_allLegalMoves(moves, 0);
                if (n == 0 || board.historyIndex > 3000) break;
                board.makeMove(moves[std::uniform_int_distribution<int>(0, n - 1)(random)].move);
                if (ply % every == 0) out.push_back(board.getFen());
                if (inCheck != nullptr && board.isInCheck()) inCheck->push_back(board.getFen());
            }
        }
    }
    return out;
}

TEST(PerftTest, CheckEvasionsAreTheLegalMovesInCheck) {
    std::vector<std::string> inCheck;
    playoutPositions(30, 80, 1000, &inCheck);
    ASSERT_GT(inCheck.size(), 200u);
    int doubleChecks = 0;
    for (const std::string& fen : inCheck) {
        SCOPED_TRACE(fen);
        Board board;
        board.inputFen(fen);
        Move moves[256];
        const int n = board.gen_checkEvasions(moves, 0);
        std::multiset<int> evasions;
        for (int i = 0; i < n; ++i) {
            const int m = moves[i].move;
            const int king = board.toMove == 1 ? board.w_king.pieces[0] : board.b_king.pieces[0];
            board.makeMove(m);
            const int kingNow = Move::fromIndex(m) == king ? Move::toIndex(m) : king;
            if (!board.isAttacked(kingNow, board.toMove)) evasions.insert(m);
            board.unmakeMove(m);
        }
        const int legal = board.gen_allLegalMoves(moves, 0);
        std::multiset<int> expected;
        for (int i = 0; i < legal; ++i) expected.insert(moves[i].move);
        EXPECT_EQ(evasions, expected);
        EXPECT_EQ(board.getFen(), fen);
        if (board.getAttackers(board.tempArray.data(), board.toMove == 1 ? board.w_king.pieces[0] : board.b_king.pieces[0],
                               -board.toMove) > 1)
            ++doubleChecks;
    }
    EXPECT_GT(doubleChecks, 0);
}

// The outside engine whose perft is the oracle; tests that need it skip without it.
const char* const ORACLE = "/usr/games/stockfish";

// The outside engine's divide of each position: the count below every root move, by its text.
// With chess960 the engine is switched to Chess960 first (castling then reads as the king taking
// its rook, as ours does). An empty result when the engine does not give one count per position.
std::vector<std::map<std::string, std::int64_t>> outsideDivides(const std::vector<std::string>& fens, int depth,
                                                                 bool chess960) {
    const std::string script = testing::TempDir() + "varnolt_divide_script_" + std::to_string(::getpid()) + ".txt";
    {
        std::ofstream out(script);
        if (chess960) out << "setoption name UCI_Chess960 value true\n";
        for (const std::string& fen : fens) out << "position fen " << fen << "\ngo perft " << depth << "\n";
        out << "quit\n";
    }
    FILE* pipe = popen((std::string(ORACLE) + " < " + script).c_str(), "r");
    if (pipe == nullptr) return {};
    std::vector<std::map<std::string, std::int64_t>> theirs(1);
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        std::string line(buffer);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (line.rfind("Nodes searched", 0) == 0) {
            theirs.emplace_back();
            continue;
        }
        const std::string::size_type colon = line.find(": ");
        if (colon == std::string::npos || colon < 4 || colon > 5) continue;
        theirs.back()[line.substr(0, colon)] = std::stoll(line.substr(colon + 2));
    }
    pclose(pipe);
    std::remove(script.c_str());
    if (theirs.size() != fens.size() + 1) return {};
    theirs.pop_back();
    return theirs;
}

// Our divide of the board's position, read back from what it prints.
std::map<std::string, std::int64_t> ourDivide(Board& board, int depth) {
    std::string text;
    {
        CoutCapture capture;
        Perft::divide(board, depth);
        text = capture.str();
    }
    std::map<std::string, std::int64_t> ours;
    for (const std::string& line : lines(text)) {
        if (line.rfind("Moves: ", 0) == 0) continue;
        const std::string::size_type space = line.find(' ');
        ours[line.substr(0, space)] = std::stoll(line.substr(space + 1));
    }
    return ours;
}

// Both divides of every position, compared move by move.
void expectDividesAgree(const std::vector<std::string>& positions, int depth, bool chess960) {
    const std::vector<std::map<std::string, std::int64_t>> theirs = outsideDivides(positions, depth, chess960);
    ASSERT_EQ(theirs.size(), positions.size()) << "the outside engine gave no divide for every position";
    for (std::size_t i = 0; i < positions.size(); ++i) {
        SCOPED_TRACE(positions[i]);
        Board board;
        board.setChess960(chess960);
        board.inputFen(positions[i]);
        EXPECT_EQ(ourDivide(board, depth), theirs[i]);
    }
}

// Divide agrees move by move with an outside engine's perft.
TEST(PerftTest, DivideAgreesWithAnOutsideEngine) {
    if (access(ORACLE, X_OK) != 0) GTEST_SKIP() << "no outside engine at " << ORACLE;

    std::vector<std::string> positions(std::begin(SPECIAL_POSITIONS), std::end(SPECIAL_POSITIONS));
    const std::vector<std::string> played = playoutPositions(1, 60, 12, nullptr);
    positions.insert(positions.end(), played.begin(), played.end());
    ASSERT_GE(positions.size(), 60u);
    expectDividesAgree(positions, 3, false);
}

// ---------------------------------------------------------------------------------------------
// Chess960

using chess960::backRank;
using chess960::startFen;
using chess960::startNumbers;

TEST(PerftTest, Chess960StartPositionNumbering) {
    EXPECT_EQ(backRank(518), "RNBQKBNR");
    EXPECT_EQ(backRank(0), "BBQNNRKR");
    EXPECT_EQ(backRank(1), "BQNBNRKR");
    EXPECT_EQ(backRank(959), "RKRNNQBB");
    std::set<std::string> seen;
    for (int n = 0; n < 960; ++n) {
        const std::string rank = backRank(n);
        SCOPED_TRACE(std::to_string(n) + " " + rank);
        seen.insert(rank);
        const std::string::size_type king = rank.find('K');
        EXPECT_LT(rank.find('R'), king);
        EXPECT_GT(rank.rfind('R'), king);
        EXPECT_NE(rank.find('B') % 2, rank.rfind('B') % 2);
        Board board;
        board.setChess960(true);
        board.inputFen(startFen(n));
        EXPECT_EQ(board.getFen(), startFen(n));
        EXPECT_EQ(board.castleRookSquare[0][0], static_cast<int>(rank.rfind('R')));
        EXPECT_EQ(board.castleRookSquare[1][1], 112 + static_cast<int>(rank.find('R')));
        EXPECT_EQ(board.consistencyFault(), "");
    }
    EXPECT_EQ(seen.size(), 960u);
}

TEST(PerftTest, Chess960StartPositionsAgreeWithAnOutsideEngine) {
    if (access(ORACLE, X_OK) != 0) GTEST_SKIP() << "no outside engine at " << ORACLE;
    std::vector<std::string> positions;
    for (const int n : startNumbers(50)) positions.push_back(startFen(n));
    expectDividesAgree(positions, 4, true);
}

// Positions of random games from Chess960 starts in which the side to move still has a castling
// right. The games prefer moves that clear the first rank and keep king and rooks at home, so
// that castling comes within reach; now and then they castle. Every move made is checked.
std::vector<std::string> playoutPositions960(const std::vector<int>& starts, int games, int plies) {
    std::mt19937 random(9600);
    std::vector<std::string> out;
    for (const int n : starts) {
        for (int game = 0; game < games; ++game) {
            Board board;
            board.setChess960(true);
            board.inputFen(startFen(n));
            for (int ply = 0; ply < plies; ++ply) {
                if ((board.toMove == 1 ? board.white_castle : board.black_castle) != 0) out.push_back(board.getFen());
                Move moves[256];
                const int count = board.gen_allLegalMoves(moves, 0);
                if (count == 0) break;
                std::vector<int> castles, developing, others;
                const int firstRank = board.toMove == 1 ? 0 : 7;
                for (int i = 0; i < count; ++i) {
                    const int m = moves[i].move;
                    const int kind = std::abs(Move::pieceMoving(m));
                    if (Move::moveType(m) == Definitions::SHORT_CASTLE || Move::moveType(m) == Definitions::LONG_CASTLE)
                        castles.push_back(m);
                    else if (kind == Definitions::W_KING || kind == Definitions::W_ROOK) continue;
                    else if (kind != Definitions::W_PAWN && Board::rank(Move::fromIndex(m)) == firstRank)
                        developing.push_back(m);
                    else others.push_back(m);
                }
                const double roll = std::uniform_real_distribution<double>(0, 1)(random);
                const std::vector<int>* pick = &others;
                if (!castles.empty() && roll < 0.2) pick = &castles;
                else if (!developing.empty() && roll < 0.75) pick = &developing;
                int m = moves[std::uniform_int_distribution<int>(0, count - 1)(random)].move;
                if (!pick->empty())
                    m = (*pick)[std::uniform_int_distribution<std::size_t>(0, pick->size() - 1)(random)];
                board.makeMove(m);
                const std::string fault = board.consistencyFault();
                if (!fault.empty())
                    ADD_FAILURE() << fault << " after " << Move::inputNotation(m) << " at " << board.getFen();
            }
        }
    }
    return out;
}

// Start positions opened up for castling under fire: most pieces between and beside king and
// rooks taken off, some pawns too, and a few pieces of either colour dropped on the ranks between,
// where they may attack the squares castling crosses. Positions whose side not to move would be
// in check are left out.
std::vector<std::string> openedStarts960(int count) {
    std::mt19937 random(96000);
    const auto chance = [&random](double p) { return std::uniform_real_distribution<double>(0, 1)(random) < p; };
    std::vector<std::string> out;
    while (static_cast<int>(out.size()) < count) {
        const std::string white = backRank(std::uniform_int_distribution<int>(0, 959)(random));
        std::array<std::string, 8> ranks;  // rank 1 first, one letter or '.' per file
        ranks.fill(std::string(8, '.'));
        for (int f = 0; f < 8; ++f) {
            const bool royal = white[f] == 'K' || white[f] == 'R';
            if (royal || !chance(0.7)) ranks[0][f] = white[f];
            if (royal || !chance(0.7)) ranks[7][f] = static_cast<char>(white[f] - 'A' + 'a');
            if (!chance(0.4)) ranks[1][f] = 'P';
            if (!chance(0.4)) ranks[6][f] = 'p';
        }
        for (int drops = std::uniform_int_distribution<int>(1, 4)(random); drops > 0; --drops) {
            const int rank = std::uniform_int_distribution<int>(1, 6)(random);
            char& square = ranks[rank][std::uniform_int_distribution<int>(0, 7)(random)];
            if (square == '.') square = "QRBNqrbn"[std::uniform_int_distribution<int>(0, 7)(random)];
        }
        std::string fen;
        for (int r = 7; r >= 0; --r) {
            int empty = 0;
            for (const char c : ranks[r]) {
                if (c == '.') {
                    ++empty;
                    continue;
                }
                if (empty > 0) fen += std::to_string(empty);
                empty = 0;
                fen += c;
            }
            if (empty > 0) fen += std::to_string(empty);
            if (r > 0) fen += '/';
        }
        fen += chance(0.5) ? " w KQkq - 0 1" : " b KQkq - 0 1";
        Board board;
        board.setChess960(true);
        try {
            board.inputFen(fen);
        } catch (const FenError&) {
            continue;
        }
        out.push_back(board.getFen());
    }
    return out;
}

// Starts with the king on every file from b to g, beside a rook and between two, and both
// rook-and-king orders of the corners, then some picked with the seed.
std::vector<int> playoutStarts960() {
    std::vector<int> starts = {959, 0, 200, 700, 518, 300, 600, 800};
    for (const int n : startNumbers(8)) starts.push_back(n);
    return starts;
}

TEST(PerftTest, Chess960PlayoutsAgreeWithAnOutsideEngine) {
    if (access(ORACLE, X_OK) != 0) GTEST_SKIP() << "no outside engine at " << ORACLE;
    std::vector<std::string> positions = playoutPositions960(playoutStarts960(), 2, 24);
    ASSERT_GE(positions.size(), 300u);
    const std::vector<std::string> opened = openedStarts960(150);
    positions.insert(positions.end(), opened.begin(), opened.end());
    expectDividesAgree(positions, 3, true);
}

// The playouts reach every kind of castling, and every move of their trees two plies deep keeps
// lists, squares and keys exact.
TEST(PerftTest, Chess960PlayoutsCoverEveryCastlingAndStayConsistent) {
    std::vector<std::string> positions = playoutPositions960(playoutStarts960(), 2, 24);
    const std::vector<std::string> opened = openedStarts960(150);
    positions.insert(positions.end(), opened.begin(), opened.end());
    std::set<std::string> kinds;
    int castlingPositions = 0;
    for (const std::string& fen : positions) {
        SCOPED_TRACE(fen);
        Board board;
        board.setChess960(true);
        board.inputFen(fen);
        Move moves[256];
        const int n = board.gen_allLegalMoves(moves, 0);
        bool castles = false;
        for (int i = 0; i < n; ++i) {
            const int m = moves[i].move;
            const int type = Move::moveType(m);
            if (type != Definitions::SHORT_CASTLE && type != Definitions::LONG_CASTLE) continue;
            castles = true;
            const int king = Board::file(Move::fromIndex(m));
            const int rook = Board::file(Move::toIndex(m));
            kinds.insert(std::string("king on ") + "abcdefgh"[king]);
            if (std::abs(king - rook) == 1) kinds.insert("king beside its rook");
            if (king == (type == Definitions::SHORT_CASTLE ? 6 : 2)) kinds.insert("king stays");
            if (rook == (type == Definitions::SHORT_CASTLE ? 5 : 3)) kinds.insert("rook stays");
            if (rook == (type == Definitions::SHORT_CASTLE ? 6 : 2)) kinds.insert("king onto the rook's square");
            kinds.insert(type == Definitions::SHORT_CASTLE ? "short" : "long");
        }
        castlingPositions += castles ? 1 : 0;
        int checked = 0;
        walkChecked(board, 2, checked);
        EXPECT_EQ(board.getFen(), fen);
    }
    EXPECT_GE(castlingPositions, 100);
    for (const char* kind : {"king on b", "king on c", "king on d", "king on e", "king on f", "king on g",
                             "king beside its rook", "king stays", "rook stays", "king onto the rook's square", "short",
                             "long"})
        EXPECT_EQ(kinds.count(kind), 1u) << kind;
}

// The count of the old way: every move down to the last ply made and taken back.
std::int64_t madePerft(Board& board, int depth) {
    if (depth <= 0) return 1;
    Move moves[256];
    const int n = board.gen_allLegalMoves(moves, 0);
    std::int64_t nodes = 0;
    for (int i = 0; i < n; ++i) {
        board.makeMove(moves[i].move);
        nodes += madePerft(board, depth - 1);
        board.unmakeMove(moves[i].move);
    }
    return nodes;
}

// Whether a move of a piece other than the king, not in check, is refused: a pin held.
bool pinHolds(Board& board) {
    if (board.isInCheck()) return false;
    Move moves[256];
    const int q = board.gen_noncaps(moves, 0);
    const int c = board.gen_caps(moves, q);
    const int king = board.toMove == 1 ? board.w_king.pieces[0] : board.b_king.pieces[0];
    for (int j = 0; j < q + c; ++j) {
        const int m = moves[j].move;
        if (Move::fromIndex(m) == king) continue;
        board.makeMove(m);
        const bool refused = board.isAttacked(king, board.toMove);
        board.unmakeMove(m);
        if (refused) return true;
    }
    return false;
}

// Perft counts its last ply without making its moves. The count, the moves and the piece lists
// must be those of making and taking back every move, in positions in check, with pins, with en
// passant that would uncover the king or take the checker, with promotions and with Chess960
// castling; and whole trees must give the same counts and leave the same lists.
TEST(PerftTest, BulkCountOfTheLastPlyIsTheCountOfMakingEveryMove) {
    struct Sample {
        std::string fen;
        bool chess960;
    };
    std::vector<Sample> samples;
    for (const char* fen : SPECIAL_POSITIONS) samples.push_back({fen, false});
    for (const char* fen : {
             "8/k7/8/8/3Pp3/8/8/4K1B1 b - d3 0 1",      // en passant would uncover a diagonal
             "8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1",       // en passant takes the checking pawn
             "4k3/8/8/r2pP2K/8/8/8/8 w - d6 0 1",       // the capturing pawn and its victim both on the rank
             "4k3/8/8/3pP3/8/8/8/1B2K2r w - d6 0 1",    // in check from a rook: en passant answers nothing
             "2rk4/8/8/8/8/8/2P5/2K1R2q w - - 0 1",     // a pinned pawn may push along the pin
         })
        samples.push_back({fen, false});
    std::vector<std::string> inCheck;
    for (const std::string& fen : playoutPositions(12, 100, 1, &inCheck)) samples.push_back({fen, false});
    for (const std::string& fen : inCheck) samples.push_back({fen, false});
    for (const std::string& fen : playoutPositions960(playoutStarts960(), 2, 24)) samples.push_back({fen, true});
    for (const std::string& fen : openedStarts960(150)) samples.push_back({fen, true});

    int checks = 0;
    int pins = 0;
    int enPassants = 0;
    int promotions = 0;
    int castles960 = 0;
    int trees = 0;
    for (std::size_t s = 0; s < samples.size(); ++s) {
        const auto& [fen, chess960] = samples[s];
        SCOPED_TRACE(fen);
        Board made;
        made.setChess960(chess960);
        try {
            made.inputFen(fen);
        } catch (const FenError&) {
            continue;  // a playout's clock past two digits
        }
        Board counted(made);
        Move countedMoves[256];
        Move madeMoves[256];
        for (int i = 0; i < 256; ++i) countedMoves[i].move = madeMoves[i].move = -1;
        const int n = counted.countLegalMoves(countedMoves);
        const int expected = made.gen_allLegalMoves(madeMoves, 0);
        for (int i = 0; i < expected; ++i) {
            const int m = madeMoves[i].move;
            made.makeMove(m);
            made.unmakeMove(m);
            const int type = Move::moveType(m);
            enPassants += type == Definitions::EN_PASSANT_CAPTURE;
            promotions += type >= Definitions::PROMOTION_QUEEN;
            castles960 += chess960 && (type == Definitions::SHORT_CASTLE || type == Definitions::LONG_CASTLE);
        }
        ASSERT_EQ(n, expected);
        for (int i = 0; i < 256; ++i) ASSERT_EQ(countedMoves[i].move, madeMoves[i].move) << i;
        ASSERT_EQ(listDifference(counted, made), "");
        EXPECT_EQ(counted.getFen(), made.getFen());
        checks += made.isInCheck();
        Board probe(made);  // trying the moves reorders the lists
        pins += pinHolds(probe);

        if (s % 32 == 0) {
            ++trees;
            ASSERT_EQ(Perft::miniMax(counted, 3), madePerft(made, 3));
            ASSERT_EQ(listDifference(counted, made), "");
            EXPECT_EQ(counted.historyIndex, made.historyIndex);
        }
    }
    EXPECT_GE(samples.size(), 20000u);
    EXPECT_GE(checks, 2000);
    EXPECT_GE(pins, 500);
    EXPECT_GE(enPassants, 25);
    EXPECT_GE(promotions, 2000);
    EXPECT_GE(castles960, 250);
    EXPECT_GE(trees, 500);
}

TEST(PerftTest, DeepCounts) {
    const char* slow = std::getenv("VARNOLT_SLOW");
    if (slow == nullptr || std::string(slow) != "1") GTEST_SKIP() << "set VARNOLT_SLOW=1 for the deep counts";
    const PerftCase deep[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6, 119060324},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5, 193690690},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 7, 178633661},
        {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 5, 15833292},
    };
    for (const PerftCase& c : deep) {
        SCOPED_TRACE(c.fen);
        Board board;
        board.inputFen(c.fen);
        EXPECT_EQ(Perft::miniMax(board, c.depth), c.nodes);
    }
}

}  // namespace
