// Hostile input and the limits of the data model: what the fuzz targets and the stress run found,
// each kept here as a regression case, and the largest histories, piece counts, table sizes and
// files the engine must still handle. Where the user's view is the program, the built binary is
// driven through its pipes.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "EngineProcess.h"
#include "board/Board.h"
#include "board/Move.h"
#include "engine/Engine.h"
#include "main/Settings.h"
#include "main/Uci.h"
#include "main/UciMode.h"
#include "test/Perft.h"
#include "transtable/RepTable.h"

namespace {

const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// -------------------------------------------------------------------------------------------------
// Fuzz findings on the board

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
        {"qkrn1rBb/ppppp1pp/7n/4P2p/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0", {}, "no pawn on f5"},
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

}  // namespace
