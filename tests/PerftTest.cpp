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

#include "board/Board.h"
#include "test/Perft.h"

namespace {

// The node count covers positions exactly depth plies down, not those on the way: the start
// position at depth 2 gives 400, not 420.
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
        // Key and FEN are taken before the count, so that a make without an exact unmake inside
        // miniMax shows up even when the total is right.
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
    // Members are initialised in declaration order, so text exists by the time its buffer is
    // handed to cout. The call returns the previous buffer, which old keeps for the destructor.
    CoutCapture() : old(std::cout.rdbuf(text.rdbuf())) {}
    // The destructor body runs before text is destroyed, so cout is back on its old buffer before
    // this one goes away.
    ~CoutCapture() { std::cout.rdbuf(old); }
    std::string str() const { return text.str(); }

private:
    std::stringstream text;
    std::streambuf* old;
};

// Text that ends in a newline gets no extra empty entry, and an empty text gives no lines at all.
// The line counts in the tests below rely on this.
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
    // A backward search from position 0 can match only at the very start, which makes this a
    // prefix test. The time itself varies, so it is not compared.
    EXPECT_EQ(out[0].rfind("Time: ", 0), 0u);
}

TEST(PerftTest, DivideOutput) {
    Board board;
    board.setupStart();
    std::string text;
    {
        // The text is copied out while the capture is alive, because its buffer goes away at the
        // end of the block.
        CoutCapture capture;
        EXPECT_EQ(Perft::perft(board, 2, true), 400);
        text = capture.str();
    }
    std::vector<std::string> out = lines(text);
    // Twenty root moves plus the total line. At depth 2 each root line shows its 20 replies, while
    // the last line counts root moves, not the 400 leaves.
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
    // Below a minute the seconds stand alone without padding; from 60000 on, minutes and seconds
    // take two digits each. 754321 is 12 * 60000 + 34321, so it reads 12:34.321. There is no hours
    // field: 3600000 stays 60:00.000.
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
    // Each level of the recursion has its own list, since the loop still needs its moves after the
    // deeper call returns. The size leaves room above the 218 moves of the fullest position in the
    // tables.
    Move moves[256];
    const int n = board.gen_allLegalMoves(moves, 0);
    for (int i = 0; i < n; ++i) {
        board.makeMove(moves[i].move);
        // ASSERT macros work only in functions returning void, so the number of moves checked
        // comes back through the reference parameter.
        ASSERT_EQ(board.consistencyFault(), "") << "after " << Move::inputNotation(moves[i].move);
        walkChecked(board, depth - 1, checked);
        board.unmakeMove(moves[i].move);
        ASSERT_EQ(board.consistencyFault(), "") << "after taking back " << Move::inputNotation(moves[i].move);
        // Counts the moves on all levels, not just the last one: the start position at depth 3
        // adds 20 + 400 + 8902 = 9322.
        ++checked;
    }
}

// These positions serve three purposes: the consistency walk, the starting points of the random
// games, and the divide against the outside engine. A position added here therefore lengthens all
// three.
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
        // Guards against a position with an empty move list, which would pass the walk without
        // anything having been checked.
        EXPECT_GT(checked, 0);
        EXPECT_EQ(board.getFen(), Board(board).getFen());
    }
}

// Positions reached by random legal playouts (fixed seed) from the suite and the special
// positions, every few plies.
std::vector<std::string> playoutPositions(int playoutsPerStart, int plies, int every, std::vector<std::string>* inCheck) {
    // The generator's sequence is fixed by the C++ standard, but the distributions are not, so
    // another standard library may play different games from the same seed.
    std::mt19937 random(20261222);
    std::vector<std::string> out;
    for (const char* fen : SPECIAL_POSITIONS) {
        for (int p = 0; p < playoutsPerStart; ++p) {
            Board board;
            board.inputFen(fen);
            for (int ply = 1; ply <= plies; ++ply) {
                Move moves[256];
                const int n = board.gen_allLegalMoves(moves, 0);
                // Mate and stalemate end the game here. The test must come before the draw below,
                // since a distribution from 0 to -1 is not allowed.
                if (n == 0 || board.historyIndex > 3000) break;
                board.makeMove(moves[std::uniform_int_distribution<int>(0, n - 1)(random)].move);
                // With 60 plies and a step of 12, a full game yields the positions after plies 12,
                // 24, 36, 48 and 60. A game that ends early yields fewer.
                if (ply % every == 0) out.push_back(board.getFen());
                // Positions in check are collected after each ply, independent of the step. A
                // caller that doesn't want them passes null.
                if (inCheck != nullptr && board.isInCheck()) inCheck->push_back(board.getFen());
            }
        }
    }
    return out;
}

TEST(PerftTest, CheckEvasionsAreTheLegalMovesInCheck) {
    std::vector<std::string> inCheck;
    // The step of 1000 is beyond the 80 plies, so the returned list stays empty and only the
    // positions in check are gathered.
    playoutPositions(30, 80, 1000, &inCheck);
    ASSERT_GT(inCheck.size(), 200u);
    int doubleChecks = 0;
    for (const std::string& fen : inCheck) {
        SCOPED_TRACE(fen);
        Board board;
        board.inputFen(fen);
        Move moves[256];
        const int n = board.gen_checkEvasions(moves, 0);
        // A multiset keeps duplicates, so a move generated twice fails the comparison just as a
        // missing one does.
        std::multiset<int> evasions;
        for (int i = 0; i < n; ++i) {
            const int m = moves[i].move;
            // The king's square is read before the move is made, while toMove still names the side
            // in check.
            const int king = board.toMove == 1 ? board.w_king.pieces[0] : board.b_king.pieces[0];
            board.makeMove(m);
            // When the king itself moves, the square to test is its destination; otherwise it is
            // still the old one. After makeMove, toMove is the opponent, which is the side whose
            // attacks matter. The generator may thus return moves that leave the king attacked,
            // and this filter drops them before the comparison.
            const int kingNow = Move::fromIndex(m) == king ? Move::toIndex(m) : king;
            if (!board.isAttacked(kingNow, board.toMove)) evasions.insert(m);
            board.unmakeMove(m);
        }
        // The buffer can be reused now, because the surviving evasions have already been copied
        // into the set.
        const int legal = board.gen_allLegalMoves(moves, 0);
        std::multiset<int> expected;
        for (int i = 0; i < legal; ++i) expected.insert(moves[i].move);
        EXPECT_EQ(evasions, expected);
        EXPECT_EQ(board.getFen(), fen);
        // More than one attacker on the king means double check, where only king moves help. The
        // count makes sure that the random games reached this case.
        if (board.getAttackers(board.tempArray.data(), board.toMove == 1 ? board.w_king.pieces[0] : board.b_king.pieces[0],
                               -board.toMove) > 1)
            ++doubleChecks;
    }
    EXPECT_GT(doubleChecks, 0);
}

// Divide agrees move by move with an outside engine's perft.
TEST(PerftTest, DivideAgreesWithAnOutsideEngine) {
    const char* const oracle = "/usr/games/stockfish";
    if (access(oracle, X_OK) != 0) GTEST_SKIP() << "no outside engine at " << oracle;

    std::vector<std::string> positions(std::begin(SPECIAL_POSITIONS), std::end(SPECIAL_POSITIONS));
    const std::vector<std::string> played = playoutPositions(1, 60, 12, nullptr);
    positions.insert(positions.end(), played.begin(), played.end());
    ASSERT_GE(positions.size(), 60u);

    const std::string script = testing::TempDir() + "varnolt_divide_script.txt";
    {
        std::ofstream out(script);
        for (const std::string& fen : positions) out << "position fen " << fen << "\ngo perft 3\n";
        out << "quit\n";
    }
    FILE* pipe = popen((std::string(oracle) + " < " + script).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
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
    ASSERT_EQ(theirs.size(), positions.size() + 1);

    for (std::size_t i = 0; i < positions.size(); ++i) {
        SCOPED_TRACE(positions[i]);
        Board board;
        board.inputFen(positions[i]);
        std::string text;
        {
            CoutCapture capture;
            Perft::divide(board, 3);
            text = capture.str();
        }
        std::map<std::string, std::int64_t> ours;
        for (const std::string& line : lines(text)) {
            if (line.rfind("Moves: ", 0) == 0) continue;
            const std::string::size_type space = line.find(' ');
            ours[line.substr(0, space)] = std::stoll(line.substr(space + 1));
        }
        EXPECT_EQ(ours, theirs[i]);
    }
}

TEST(PerftTest, DeepCounts) {
    const char* slow = std::getenv("VARNOLT_SLOW");
    // These trees reach well over a hundred million nodes, so they are left out unless the
    // variable is exactly "1".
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
