#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "ListDifference.h"
#include "board/Board.h"
#include "test/Perft.h"
#include "transtable/Zobrist.h"

namespace {

using D = Definitions;

const char* const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char* const KIWI = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

std::vector<std::string> texts(const Move* moves, int start, int n) {
    std::vector<std::string> out;
    for (int i = start; i < start + n; ++i) out.push_back(Move::inputNotation(moves[i].move));
    return out;
}

int findLegal(Board& board, const std::string& text) {
    Move list[256];
    const int n = board.gen_allLegalMoves(list, 0);
    for (int i = 0; i < n; ++i)
        if (Move::inputNotation(list[i].move) == text) return list[i].move;
    return 0;
}

void play(Board& board, const std::vector<std::string>& moves) {
    for (const std::string& text : moves) {
        const int m = findLegal(board, text);
        ASSERT_NE(m, 0) << text;
        board.makeMove(m);
    }
}

// Everything of the position that make and unmake must restore.
struct Snapshot {
    std::array<int, 128> boardArray;
    std::int64_t zobristKey, pawnZobristKey;
    int toMove, enPassant, whiteCastle, blackCastle, movesFifty, movesFull, historyIndex;
    std::string fen;
    explicit Snapshot(const Board& b)
        : boardArray(b.boardArray), zobristKey(b.zobristKey), pawnZobristKey(b.pawnZobristKey), toMove(b.toMove),
          enPassant(b.enPassant), whiteCastle(b.white_castle), blackCastle(b.black_castle),
          movesFifty(b.movesFifty), movesFull(b.movesFull), historyIndex(b.historyIndex), fen(b.getFen()) {}
    bool operator==(const Snapshot&) const = default;
};

TEST(BoardTest, NewBoardIsEmpty) {
    Board board;
    EXPECT_EQ(board.toMove, 1);
    EXPECT_EQ(board.enPassant, -1);
    EXPECT_EQ(board.historyIndex, 0);
    EXPECT_EQ(board.zobristKey, 0);
    for (int v : board.boardArray) EXPECT_EQ(v, 0);
    EXPECT_EQ(board.w_pawns.count, 0);
    EXPECT_EQ(board.w_pawns.owner, &board);
    EXPECT_EQ(board.b_king.owner, &board);
}

TEST(BoardTest, FenRoundTrips) {
    const char* const fens[] = {
        START,
        KIWI,
        "8/8/8/8/8/8/8/K6k b - - 12 40",
        "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2",
        "rnbqkbnr/pppp1ppp/8/8/4Pp2/8/PPPP1PPP/RNBQKBNR b Kq e3 0 3",
        "8/3K4/2p5/p2b2r1/5k2/8/8/1q6 b - - 1 67",
        "r3k2r/8/8/8/8/8/8/R3K2R w Qk - 99 123456",
    };
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        Board board;
        board.inputFen(fen);
        EXPECT_EQ(board.getFen(), fen);
        EXPECT_EQ(board.zobristKey, Zobrist::getZobristKey(board));
        EXPECT_EQ(board.pawnZobristKey, Zobrist::getPawnZobristKey(board));
        EXPECT_EQ(board.consistencyFault(), "");
    }
}

TEST(BoardTest, FenFields) {
    Board board;
    board.inputFen("8/8/8/8/8/8/8/K6k b - - 12 40");
    EXPECT_EQ(board.toMove, -1);
    EXPECT_EQ(board.white_castle, 0);
    EXPECT_EQ(board.black_castle, 0);
    EXPECT_EQ(board.enPassant, -1);
    EXPECT_EQ(board.movesFifty, 12);
    EXPECT_EQ(board.movesFull, 40);
    board.inputFen("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2");
    EXPECT_EQ(board.enPassant, 83);
    board.inputFen("4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 2");
    EXPECT_EQ(board.enPassant, 36);
    // Surrounding blanks and control characters are trimmed.
    board.inputFen(" \t" + std::string(START) + "\r\n");
    EXPECT_EQ(board.getFen(), START);
}

TEST(BoardTest, CastlingField) {
    struct Case {
        const char* field;
        int white, black;
    };
    const Case cases[] = {{"KQkq", 3, 3}, {"Kq", 1, 2}, {"-", 0, 0}, {"QK", 1, 0}, {"Qk", 2, 1}, {"kq", 0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        Board board;
        board.inputFen(std::string("r3k2r/8/8/8/8/8/8/R3K2R w ") + c.field + " - 0 1");
        EXPECT_EQ(board.white_castle, c.white);
        EXPECT_EQ(board.black_castle, c.black);
    }
}

TEST(BoardTest, MissingTrailingFieldsKeepTheirValues) {
    Board board;
    board.inputFen("4k3/8/8/3pP3/8/8/8/4K3 b - d6 7 31");
    board.inputFen("4k3/8/8/3pP3/8/8/8/4K3 w -");
    EXPECT_EQ(board.toMove, 1);
    EXPECT_EQ(board.enPassant, 83);
    EXPECT_EQ(board.movesFifty, 7);
    EXPECT_EQ(board.movesFull, 31);
    EXPECT_EQ(board.zobristKey, Zobrist::getZobristKey(board));
    // Placement only: castling is cleared, the side stays.
    board.inputFen("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1");
    board.inputFen("r3k2r/8/8/8/8/8/8/R3K2R");
    EXPECT_EQ(board.toMove, -1);
    EXPECT_EQ(board.movesFull, 1);
    EXPECT_EQ(board.white_castle, 0);
    EXPECT_EQ(board.black_castle, 0);
    // Half-move clock without the full-move number.
    board.inputFen("4k3/8/8/8/8/8/8/4K3 w - - 5");
    EXPECT_EQ(board.movesFifty, 5);
    EXPECT_EQ(board.movesFull, 1);
}

TEST(BoardTest, ListsAfterFenFollowReadingOrder) {
    Board board;
    board.inputFen(START);
    for (int sq = 0; sq < 128; ++sq)
        if ((sq & 0x88) == 0 && board.boardArray[sq] == 0) {
            EXPECT_EQ(board.boardArrayUnique[sq], -1) << sq;
        }
    const std::array<int, 10> blackPawns = {96, 97, 98, 99, 100, 101, 102, 103, 0, 0};
    const std::array<int, 10> whiteKnights = {1, 6, 0, 0, 0, 0, 0, 0, 0, 0};
    const std::array<int, 10> blackRooks = {112, 119, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(board.b_pawns.pieces, blackPawns);
    EXPECT_EQ(board.w_knights.pieces, whiteKnights);
    EXPECT_EQ(board.b_rooks.pieces, blackRooks);
    EXPECT_EQ(board.w_king.pieces[0], 4);
    EXPECT_EQ(board.b_king.pieces[0], 116);
    EXPECT_EQ(&board.listFor(-3), &board.b_rooks);
    EXPECT_EQ(&board.listFor(6), &board.w_pawns);
}

TEST(BoardTest, GetFenReportsABadEnPassantSquare) {
    Board board;
    board.inputFen(START);
    board.enPassant = 67;
    EXPECT_EQ(board.getFen(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq dError in ep square 0 1");
}

TEST(BoardTest, BadFenIsRefusedAndTheBoardKept) {
    const char* const bad[] = {
        "",
        "   ",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq - 0 1",   // unknown letter
        "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",   // nine squares
        "rnbqkbnr/pppppppp/7/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",   // seven squares
        "rnbqkbnrr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",  // a piece past h8
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1",            // seven ranks
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/8 w KQkq - 0 1", // nine ranks
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN",                 // stops mid-rank
        "4k3/8/8/8/8/8/8/3QKQQQ w - - 0 1",                          // fine so far...
        "QQQQkQQQ/QQQQQQQQ/8/8/8/8/8/4K3 w - - 0 1",                 // fifteen white queens
        "NNNNkNNN/NNNN4/8/8/8/8/8/4K3 w - - 0 1",                    // eleven white knights
        "P3k3/8/8/8/8/8/8/4K3 w - - 0 1",                            // pawn on the eighth rank
        "4k3/8/8/8/8/8/8/p3K3 w - - 0 1",                            // pawn on the first rank
        "8/8/8/8/8/8/8/4K3 w - - 0 1",                               // no black king
        "4k3/8/8/8/8/8/8/3KK3 w - - 0 1",                            // two white kings
        "4k3/8/8/8/8/8/8/4K3 w - - x 1",                             // non-numeric clock
        "4k3/8/8/8/8/8/8/4K3 w - - 0 y",                             // non-numeric move number
        "4k3/8/8/8/8/8/8/4K3 w - - 100 1",                           // three-digit clock
        "4k3/8/8/8/8/8/8/4K3 w - - -1 1",                            // negative clock
        "4k3/8/8/8/8/8/8/4K3 w - - 0 99999999999",                   // beyond 32 bits
        "4k3/8/8/8/8/8/8/4K3 w - - 0 1 extra",                       // text after the number
        "4k3/8/8/8/8/8/8/4K3 w - e",                                 // file letter and nothing
        "4k3/8/8/8/8/8/8/4K3 w - z3 0 1",                            // not a file
        "4k3/8/8/8/8/8/8/4K3 w - e4 0 1",                            // not rank 3 or 6
        "4k3/8/8/8/8/8/8/4K3 w - e3x 0 1",                           // garbage after the square
        "4k3/8/8/8/8/8/8/4K3  w - - 0 1",                            // two spaces
        "4k3/8/8/8/8/8/8/4K3 w - - 0 1 ",                            // (trailing blank is trimmed: valid)
        "4k3/8/8/8/8/8/4R3/4K3 w - - 0 1",                           // side not to move in check
        "4k3/8/8/8/8/5n2/8/4K3 b - - 0 1",                           // side not to move in check by a knight
    };
    for (const char* fen : bad) {
        SCOPED_TRACE(std::string("\"") + fen + "\"");
        Board board;
        board.inputFen(KIWI);
        board.makeMove(findLegal(board, "e1g1"));
        const Snapshot before(board);
        const std::string text = fen;
        const bool valid = text == "4k3/8/8/8/8/8/8/3QKQQQ w - - 0 1" || text == "4k3/8/8/8/8/8/8/4K3 w - - 0 1 ";
        if (valid) {
            EXPECT_NO_THROW(board.inputFen(fen));
            continue;
        }
        EXPECT_THROW(board.inputFen(fen), FenError);
        EXPECT_TRUE(Snapshot(board) == before);
        EXPECT_EQ(board.consistencyFault(), "");
    }
}

// An en-passant square that does not fit the placement is taken as written, but gives no capture:
// no pawn stands where the capture would take one.
TEST(BoardTest, EnPassantSquareWithoutItsPawnGivesNoCapture) {
    struct Case {
        const char* fen;
        const char* withoutSquare;
    };
    const Case cases[] = {
        {"4k3/8/8/3P4/8/8/8/4K3 w - e6 0 1", "4k3/8/8/3P4/8/8/8/4K3 w - - 0 1"},
        {"4k3/8/4n3/3Pp3/8/8/8/4K3 w - e6 0 1", "4k3/8/4n3/3Pp3/8/8/8/4K3 w - - 0 1"},
        {"4k3/8/8/3Pn3/8/8/8/4K3 w - e6 0 1", "4k3/8/8/3Pn3/8/8/8/4K3 w - - 0 1"},
        {"4k3/8/8/8/3Pp3/8/8/4K3 b - e3 0 1", "4k3/8/8/8/3Pp3/8/8/4K3 b - - 0 1"},
        {"4k3/8/8/8/3pP3/8/8/4K3 b - d3 0 1", "4k3/8/8/8/3pP3/8/8/4K3 b - - 0 1"},
        // The knight on d5 gives check; the square d6 must not offer e5xd6 against it.
        {"4k3/8/8/3nP3/8/4K3/8/8 w - d6 0 1", "4k3/8/8/3nP3/8/4K3/8/8 w - - 0 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        Board board;
        board.inputFen(c.fen);
        EXPECT_EQ(board.getFen(), c.fen);
        Move moves[256];
        const int n = board.gen_caps(moves, 0);
        for (int i = 0; i < n; ++i) EXPECT_NE(Move::moveType(moves[i].move), D::EN_PASSANT_CAPTURE);
        const int e = board.gen_checkEvasions(moves, 0);
        for (int i = 0; i < e; ++i) EXPECT_NE(Move::moveType(moves[i].move), D::EN_PASSANT_CAPTURE);
        for (int to : {board.enPassant}) {
            const int from = board.toMove == 1 ? to - 15 : to + 15;
            EXPECT_FALSE(board.validateHashMove(
                Move::createMove(board.toMove == 1 ? D::W_PAWN : D::B_PAWN, from, to,
                                 board.toMove == 1 ? D::B_PAWN : D::W_PAWN, D::EN_PASSANT_CAPTURE, 0)));
        }
        Board plain;
        plain.inputFen(c.withoutSquare);
        EXPECT_EQ(Perft::miniMax(board, 3), Perft::miniMax(plain, 3));
        EXPECT_EQ(board.consistencyFault(), "");
    }
}

TEST(BoardTest, TenPiecesOfAKindAreAccepted) {
    Board board;
    board.inputFen("QQQQkQQQ/QQ6/8/8/8/8/8/4K3 b - - 0 1");
    EXPECT_EQ(board.w_queens.count, 9);
    board.inputFen("1k6/8/8/8/8/8/8/NNNNKNNN w - - 0 1");
    EXPECT_EQ(board.w_knights.count, 7);
}

TEST(BoardTest, CopyRebindsTheLists) {
    Board a;
    a.inputFen(KIWI);
    Board b(a);
    EXPECT_EQ(b.w_pawns.owner, &b);
    EXPECT_EQ(b.b_king.owner, &b);
    b.makeMove(findLegal(b, "e1g1"));
    EXPECT_EQ(a.getFen(), KIWI);
    EXPECT_EQ(a.consistencyFault(), "");
    EXPECT_EQ(b.consistencyFault(), "");
    Board c;
    c = b;
    EXPECT_EQ(c.w_rooks.owner, &c);
    c.unmakeMove(Move::createMove(D::W_KING, 4, 6, 0, D::SHORT_CASTLE, 0));
    EXPECT_EQ(c.getFen(), KIWI);
    EXPECT_EQ(b.consistencyFault(), "");
}

TEST(BoardTest, PieceListRemovalMovesTheLastEntry) {
    Board board;
    board.inputFen(START);
    board.w_pawns.removePiece(17);  // b2: h2 takes its slot
    EXPECT_EQ(board.w_pawns.count, 7);
    EXPECT_EQ(board.w_pawns.pieces[1], 23);
    EXPECT_EQ(board.w_pawns.pieces[7], 0);
    EXPECT_EQ(board.boardArrayUnique[23], 1);
    EXPECT_EQ(board.boardArrayUnique[17], -1);
    board.w_pawns.addPiece(17);
    EXPECT_EQ(board.w_pawns.pieces[7], 17);
    EXPECT_EQ(board.boardArrayUnique[17], 7);
}

TEST(BoardTest, MakeAndUnmakeDoubleStep) {
    Board board;
    board.setupStart();
    const Snapshot before(board);
    const int m = Move::createMove(D::W_PAWN, 20, 52, 0, 0, 0);
    board.makeMove(m);
    EXPECT_EQ(board.enPassant, 36);
    EXPECT_EQ(board.toMove, -1);
    EXPECT_EQ(board.movesFifty, 0);
    EXPECT_EQ(board.movesFull, 1);
    EXPECT_EQ(board.historyIndex, 1);
    EXPECT_EQ(board.consistencyFault(), "");
    board.unmakeMove(m);
    EXPECT_TRUE(Snapshot(board) == before);
    EXPECT_EQ(board.consistencyFault(), "");
}

TEST(BoardTest, MoveCountersAndCastlingRights) {
    Board board;
    board.setupStart();
    play(board, {"g1f3"});
    EXPECT_EQ(board.movesFull, 1);
    EXPECT_EQ(board.movesFifty, 1);
    play(board, {"g8f6"});
    EXPECT_EQ(board.movesFull, 2);
    EXPECT_EQ(board.movesFifty, 2);

    struct Case {
        const char* fen;
        const char* move;
        int white, black;
    };
    const Case cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "h1h2", 2, 3},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "a1a8", 1, 1},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1d1", 0, 3},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", 0, 3},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", 3, 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "h8h1", 2, 2},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "a8a1", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.move);
        Board b;
        b.inputFen(c.fen);
        const Snapshot before(b);
        const int m = findLegal(b, c.move);
        ASSERT_NE(m, 0);
        b.makeMove(m);
        EXPECT_EQ(b.white_castle, c.white);
        EXPECT_EQ(b.black_castle, c.black);
        EXPECT_EQ(b.consistencyFault(), "");
        b.unmakeMove(m);
        EXPECT_TRUE(Snapshot(b) == before);
    }
}

TEST(BoardTest, CastlingMovesKingAndRook) {
    Board board;
    board.inputFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    const Snapshot before(board);
    const int m = findLegal(board, "e1g1");
    EXPECT_EQ(Move::moveType(m), D::SHORT_CASTLE);
    board.makeMove(m);
    EXPECT_EQ(board.boardArray[6], D::W_KING);
    EXPECT_EQ(board.boardArray[5], D::W_ROOK);
    EXPECT_EQ(board.boardArray[4], 0);
    EXPECT_EQ(board.boardArray[7], 0);
    EXPECT_EQ(board.white_castle, 0);
    EXPECT_EQ(board.consistencyFault(), "");
    board.unmakeMove(m);
    EXPECT_TRUE(Snapshot(board) == before);
    const int l = findLegal(board, "e1c1");
    board.makeMove(l);
    EXPECT_EQ(board.boardArray[2], D::W_KING);
    EXPECT_EQ(board.boardArray[3], D::W_ROOK);
    EXPECT_EQ(board.consistencyFault(), "");
    board.unmakeMove(l);
    EXPECT_TRUE(Snapshot(board) == before);
}

TEST(BoardTest, EnPassantCaptureAndItsTakeBack) {
    Board board;
    board.setupStart();
    play(board, {"e2e4", "a7a6", "e4e5", "d7d5"});
    const Snapshot before(board);
    const std::int64_t pawnKey = board.pawnZobristKey;
    const int m = findLegal(board, "e5d6");
    ASSERT_EQ(m, Move::createMove(D::W_PAWN, 68, 83, D::B_PAWN, D::EN_PASSANT_CAPTURE, 0));
    board.makeMove(m);
    EXPECT_EQ(board.boardArray[67], 0);
    EXPECT_EQ(board.boardArray[83], D::W_PAWN);
    EXPECT_EQ(board.captureHistory[board.historyIndex - 1], D::B_PAWN);
    EXPECT_EQ(board.pawnZobristKey,
              pawnKey ^ Zobrist::PIECES[5][0][68] ^ Zobrist::PIECES[5][0][83] ^ Zobrist::PIECES[5][1][67]);
    EXPECT_EQ(board.consistencyFault(), "");
    board.unmakeMove(m);
    EXPECT_TRUE(Snapshot(board) == before);
    EXPECT_EQ(board.b_pawns.pieces[board.b_pawns.count - 1], 67);  // back at the end of its list
    EXPECT_EQ(board.consistencyFault(), "");
}

TEST(BoardTest, PromotionWithCapture) {
    Board board;
    board.inputFen("rn2k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
    const Snapshot before(board);
    const int m = findLegal(board, "b7a8n");
    ASSERT_NE(m, 0);
    board.makeMove(m);
    EXPECT_EQ(board.w_pawns.count, 0);
    EXPECT_EQ(board.w_knights.count, 1);
    EXPECT_EQ(board.w_knights.pieces[0], 112);
    EXPECT_EQ(board.b_rooks.count, 0);
    EXPECT_EQ(board.consistencyFault(), "");
    board.unmakeMove(m);
    EXPECT_TRUE(Snapshot(board) == before);
    EXPECT_EQ(board.w_pawns.count, 1);
    EXPECT_EQ(board.w_knights.count, 0);
    EXPECT_EQ(board.b_rooks.count, 1);
    EXPECT_EQ(board.consistencyFault(), "");
}

TEST(BoardTest, NullMoveToggleTwiceRestores) {
    Board board;
    board.inputFen(KIWI);
    const Snapshot before(board);
    board.nullmoveToggle();
    EXPECT_EQ(board.toMove, -1);
    EXPECT_EQ(board.zobristKey, before.zobristKey ^ Zobrist::SIDE);
    board.nullmoveToggle();
    EXPECT_TRUE(Snapshot(board) == before);
}

TEST(BoardTest, AttackTests) {
    Board board;
    board.setupStart();
    EXPECT_TRUE(board.isAttacked(36, 1));
    EXPECT_FALSE(board.isAttacked(52, 1));
    EXPECT_FALSE(board.isAttacked(85, 1));
    EXPECT_FALSE(board.isInCheck());

    board.inputFen("7k/8/8/8/8/8/8/R3K3 w - - 0 1");
    EXPECT_TRUE(board.traverseDelta(0, 112));
    EXPECT_TRUE(board.isAttacked(112, 1));
    board.inputFen("7k/8/8/8/P7/8/8/R3K3 w - - 0 1");
    EXPECT_FALSE(board.traverseDelta(0, 112));

    // The king counts for isAttacked but not for getAttackers.
    board.inputFen("7k/8/8/8/8/8/4n3/4K3 w - - 0 1");
    EXPECT_TRUE(board.isAttacked(20, 1));
    EXPECT_EQ(board.getAttackers(board.tempArray.data(), 20, 1), 0);

    // Pawns attack forward only.
    board.inputFen("7k/8/8/8/4P3/8/8/K7 w - - 0 1");
    EXPECT_TRUE(board.isAttacked(67, 1));
    EXPECT_TRUE(board.isAttacked(69, 1));
    EXPECT_FALSE(board.isAttacked(35, 1));
    EXPECT_FALSE(board.isAttacked(37, 1));

    // Attackers come in kind order: pawns, knights, bishops, rooks, queens.
    board.inputFen("4R3/8/8/k7/8/7Q/2NP4/K5B1 w - - 0 1");
    int attackers[16];
    const int n = board.getAttackers(attackers, 36, 1);  // e3
    EXPECT_EQ(std::vector<int>(attackers, attackers + n), (std::vector<int>{19, 18, 6, 116, 39}));
    EXPECT_EQ(board.getAttackers(attackers, 36, -1), 0);
}

TEST(BoardTest, DistanceRankFile) {
    EXPECT_EQ(Board::distance(0, 119), 7);
    EXPECT_EQ(Board::distance(4, 6), 2);
    EXPECT_EQ(Board::distance(52, 52), 0);
    EXPECT_EQ(Board::rank(112), 7);
    EXPECT_EQ(Board::file(112), 0);
}

TEST(BoardTest, StartPositionGenerationOrder) {
    Board board;
    board.setupStart();
    Move moves[256];
    const int q = board.gen_noncaps(moves, 0);
    const std::vector<std::string> expected = {"a2a3", "a2a4", "b2b3", "b2b4", "c2c3", "c2c4", "d2d3",
                                               "d2d4", "e2e3", "e2e4", "f2f3", "f2f4", "g2g3", "g2g4",
                                               "h2h3", "h2h4", "b1c3", "b1a3", "g1h3", "g1f3"};
    EXPECT_EQ(texts(moves, 0, q), expected);
    EXPECT_EQ(board.gen_caps(moves, 0), 0);
    const int n = board.gen_allLegalMoves(moves, 5);
    EXPECT_EQ(texts(moves, 5, n), expected);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Move::moveType(moves[5 + i].move), 0);
}

// The delta operations, piece by piece in the generators' order (knights, bishops, rooks, queens,
// then the king, each kind in list order), give exactly the generators' piece moves.
struct DeltaKind {
    int kind;
    const int* delta;
    int count;
    bool sliding;
};
const DeltaKind DELTA_KINDS[] = {{D::W_KNIGHT, D::knight_delta.data(), 8, false},
                                 {D::W_BISHOP, D::bishop_delta.data(), 4, true},
                                 {D::W_ROOK, D::rook_delta.data(), 4, true},
                                 {D::W_QUEEN, D::queen_delta.data(), 8, true},
                                 {D::W_KING, D::king_delta.data(), 8, false}};

void expectDeltaOperationsMatchGenerators(Board& board) {
    SCOPED_TRACE(board.getFen());
    Move generated[256];
    Move delta[256];
    for (const bool captures : {true, false}) {
        SCOPED_TRACE(captures ? "captures" : "quiet moves");
        const int n = captures ? board.gen_caps(generated, 0) : board.gen_noncaps(generated, 0);
        std::vector<int> expected;
        for (int i = 0; i < n; ++i) {
            const int m = generated[i].move;
            const bool pawn = Move::pieceMoving(m) == D::W_PAWN || Move::pieceMoving(m) == D::B_PAWN;
            if (!pawn && Move::moveType(m) == D::ORDINARY_MOVE) expected.push_back(m);
        }
        std::vector<int> walked;
        for (const DeltaKind& k : DELTA_KINDS) {
            const Board::PieceList& list = board.listFor(board.toMove * k.kind);
            for (int j = 0; j < list.count; ++j) {
                const int from = list.pieces[j];
                const int start = 3;  // the operations write from startIndex on
                const int count = captures ? board.gen_caps_delta(from, k.delta, k.count, k.sliding, delta, start)
                                           : board.gen_noncaps_delta(from, k.delta, k.count, k.sliding, delta, start);
                for (int i = start; i < start + count; ++i) walked.push_back(delta[i].move);
            }
        }
        EXPECT_EQ(walked, expected);
    }
}

TEST(BoardTest, DeltaOperationsGiveTheGeneratorsPieceMoves) {
    // Every kind of piece for either side: sliders blocked by both colours, pieces on the edges,
    // promoted pieces beside the original ones, a king with captures around it.
    const char* const FENS[] = {
        KIWI,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1",
        "QQ1nk3/1N3b2/8/3r4/8/R2B3n/1pp3qq/4K2N w - - 0 1",
        "QQ1nk3/1N3b2/8/3r4/8/R2B3n/1pp3qq/4K2N b - - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    };
    for (const char* fen : FENS) {
        Board board;
        board.inputFen(fen);
        expectDeltaOperationsMatchGenerators(board);
        // And one ply on, in every position the legal moves reach.
        Move moves[256];
        const int n = board.gen_allLegalMoves(moves, 0);
        for (int i = 0; i < n; ++i) {
            board.makeMove(moves[i].move);
            expectDeltaOperationsMatchGenerators(board);
            board.unmakeMove(moves[i].move);
        }
    }
}

// The first `count` entries of a table are the directions walked: a queen along the first four
// of queen_delta moves as a bishop.
TEST(BoardTest, DeltaOperationsWalkTheFirstCountDirections) {
    Board board;
    board.inputFen("4k3/1p6/8/3Q4/8/8/6P1/4K3 w - - 0 1");
    Move asBishop[64];
    Move asQueen[64];
    const int d5 = 67;
    const int n = board.gen_noncaps_delta(d5, D::bishop_delta.data(), 4, true, asBishop, 0);
    ASSERT_EQ(board.gen_noncaps_delta(d5, D::queen_delta.data(), 4, true, asQueen, 0), n);
    EXPECT_EQ(texts(asQueen, 0, n), texts(asBishop, 0, n));
    // In bishop_delta order -15, -17, 15, 17, nearest first; g2 holds the queen's own pawn, b7 an enemy.
    EXPECT_EQ(texts(asBishop, 0, n),
              (std::vector<std::string>{"d5e4", "d5f3", "d5c4", "d5b3", "d5a2", "d5c6", "d5e6", "d5f7", "d5g8"}));
    ASSERT_EQ(board.gen_caps_delta(d5, D::queen_delta.data(), 4, true, asQueen, 0), 1);
    EXPECT_EQ(Move::inputNotation(asQueen[0].move), "d5b7");
    EXPECT_EQ(board.gen_caps_delta(d5, D::queen_delta.data(), 0, true, asQueen, 0), 0);
    // Not sliding: one step along each direction.
    EXPECT_EQ(board.gen_noncaps_delta(d5, D::queen_delta.data(), 8, false, asQueen, 0), 8);
}

TEST(BoardTest, PromotionsFromCapturesAndPushes) {
    Board board;
    board.inputFen("1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1");
    Move moves[256];
    const int c = board.gen_caps(moves, 0);
    EXPECT_EQ(texts(moves, 0, c), (std::vector<std::string>{"a7b8q", "a7b8r", "a7b8b", "a7b8n"}));
    EXPECT_EQ(Move::capture(moves[0].move), D::B_KNIGHT);
    const int q = board.gen_noncaps(moves, 0);
    EXPECT_EQ(texts(moves, 0, 4), (std::vector<std::string>{"a7a8q", "a7a8r", "a7a8b", "a7a8n"}));
    EXPECT_GT(q, 4);
    const int p = board.gen_caps_and_promotions(moves, 3);
    EXPECT_EQ(texts(moves, 3, p), (std::vector<std::string>{"a7b8q", "a7b8r", "a7b8b", "a7b8n", "a7a8q"}));
}

TEST(BoardTest, EnPassantGenerationOrder) {
    Board board;
    board.inputFen("4k3/2p5/8/1P1P4/8/8/8/4K3 b - - 0 1");
    play(board, {"c7c5"});
    EXPECT_EQ(board.enPassant, 82);
    Move moves[256];
    const int c = board.gen_caps(moves, 0);
    ASSERT_EQ(c, 2);
    EXPECT_EQ(moves[0].move, Move::createMove(D::W_PAWN, 65, 82, D::B_PAWN, 3, 0));  // from c6 - 17 = b5
    EXPECT_EQ(moves[1].move, Move::createMove(D::W_PAWN, 67, 82, D::B_PAWN, 3, 0));
}

TEST(BoardTest, CastlingGeneration) {
    Move moves[256];
    Board board;
    // In check: no castling at all.
    board.inputFen("4k3/8/8/8/8/8/4r3/R3K2R w KQ - 0 1");
    int q = board.gen_noncaps(moves, 0);
    for (int i = 0; i < q; ++i) EXPECT_EQ(Move::moveType(moves[i].move), 0);
    // g1 attacked: generated, then refused by the legality test.
    board.inputFen("4k1r1/8/8/8/8/8/8/R3K2R w KQ - 0 1");
    q = board.gen_noncaps(moves, 0);
    EXPECT_EQ(texts(moves, 0, 2), (std::vector<std::string>{"e1g1", "e1c1"}));
    EXPECT_EQ(findLegal(board, "e1g1"), 0);
    EXPECT_NE(findLegal(board, "e1c1"), 0);
    // f1 attacked: not generated.
    board.inputFen("4kr2/8/8/8/8/8/8/R3K2R w KQ - 0 1");
    q = board.gen_noncaps(moves, 0);
    EXPECT_EQ(texts(moves, 0, 1), (std::vector<std::string>{"e1c1"}));
    // Rights without the rook or king in place give no castling move.
    board.inputFen("4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1");
    EXPECT_EQ(board.white_castle, 3);
    q = board.gen_noncaps(moves, 0);
    for (int i = 0; i < q; ++i) EXPECT_EQ(Move::moveType(moves[i].move), 0);
    EXPECT_FALSE(board.validateHashMove(Move::createMove(D::W_KING, 4, 6, 0, D::SHORT_CASTLE, 0)));
    EXPECT_FALSE(board.validateKiller(Move::createMove(D::W_KING, 4, 2, 0, D::LONG_CASTLE, 0)));
    EXPECT_EQ(Perft::miniMax(board, 3), 170);  // as without the rights
    EXPECT_EQ(board.consistencyFault(), "");
}

TEST(BoardTest, ValidateHashMove) {
    Board board;
    board.inputFen(KIWI);
    struct Case {
        int move;
        bool valid;
        const char* what;
    };
    const Case cases[] = {
        {0, false, "no move"},
        {Move::createMove(D::W_KING, 4, 6, 0, D::SHORT_CASTLE, 0), true, "short castling"},
        {Move::createMove(D::W_KING, 4, 2, 0, D::LONG_CASTLE, 0), true, "long castling"},
        {Move::createMove(D::W_QUEEN, 37, 85, D::B_KNIGHT, 0, 0), true, "queen f3 takes f6"},
        {Move::createMove(D::W_QUEEN, 37, 85, D::B_BISHOP, 0, 0), false, "recorded capture is not on f6"},
        {Move::createMove(D::W_QUEEN, 37, 101, D::B_PAWN, 0, 0), false, "queen to f7 blocked on f6"},
        {Move::createMove(D::W_ROOK, 0, 3, 0, 0, 0), true, "rook a1d1"},
        {Move::createMove(D::W_ROOK, 0, 5, 0, 0, 0), false, "rook through the king on e1"},
        {Move::createMove(D::W_ROOK, 7, 5, 0, 0, 0), true, "rook h1f1"},
        {Move::createMove(D::W_BISHOP, 19, 87, 0, 0, 0), true, "bishop d2h6"},
        {Move::createMove(D::W_BISHOP, 20, 54, 0, 0, 0), false, "bishop e2g4 blocked by the queen"},
        {Move::createMove(D::W_BISHOP, 20, 80, D::B_BISHOP, 0, 0), true, "bishop e2 takes a6"},
        {Move::createMove(D::W_BISHOP, 20, 80, D::B_KNIGHT, 0, 0), false, "a6 holds no knight"},
        {Move::createMove(D::W_KNIGHT, 68, 101, D::B_PAWN, 0, 0), true, "knight takes f7"},
        {Move::createMove(D::W_KNIGHT, 68, 84, D::B_PAWN, 0, 0), false, "e5e6 is no knight jump"},
        {Move::createMove(D::W_KNIGHT, 36, 69, 0, 0, 0), false, "no knight on e3"},
        {Move::createMove(D::W_PAWN, 67, 83, 0, 0, 0), true, "d5d6"},
        {Move::createMove(D::W_PAWN, 67, 84, D::B_PAWN, 0, 0), true, "d5 takes e6"},
        {Move::createMove(D::W_PAWN, 52, 68, 0, 0, 0), false, "e4e5 onto the knight"},
        {Move::createMove(D::W_PAWN, 16, 48, 0, 0, 0), true, "a2a4"},
        {Move::createMove(D::W_PAWN, 22, 54, 0, 0, 0), true, "g2g4"},
        {Move::createMove(D::W_PAWN, 22, 39, D::B_PAWN, 0, 0), true, "g2 takes h3"},
        {Move::createMove(D::W_PAWN, 17, 49, 0, 0, 0), false, "b2b4 onto the black pawn"},
        {Move::createMove(D::B_PAWN, 49, 33, 0, 0, 0), false, "a black move with white to move"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(board.validateHashMove(c.move), c.valid);
    }
}

TEST(BoardTest, ValidateKiller) {
    Board board;
    board.inputFen(KIWI);
    EXPECT_FALSE(board.validateKiller(0));
    EXPECT_TRUE(board.validateKiller(Move::createMove(D::W_ROOK, 0, 3, 0, 0, 0)));
    EXPECT_FALSE(board.validateKiller(Move::createMove(D::W_ROOK, 0, 5, 0, 0, 0)));
    EXPECT_TRUE(board.validateKiller(Move::createMove(D::W_PAWN, 16, 48, 0, 0, 0)));
    EXPECT_FALSE(board.validateKiller(Move::createMove(D::W_QUEEN, 53, 85, D::B_KNIGHT, 0, 0)));  // occupied
    EXPECT_TRUE(board.validateKiller(Move::createMove(D::W_KING, 4, 6, 0, D::SHORT_CASTLE, 0)));
    EXPECT_FALSE(board.validateKiller(Move::createMove(D::B_PAWN, 99, 83, 0, 0, 0)));  // wrong side
    board.setupStart();
    play(board, {"e2e4", "a7a6", "e4e5", "d7d5"});
    EXPECT_FALSE(board.validateKiller(Move::createMove(D::W_PAWN, 68, 83, D::B_PAWN, 3, 0)));
    EXPECT_TRUE(board.validateHashMove(Move::createMove(D::W_PAWN, 68, 83, D::B_PAWN, 3, 0)));
}

TEST(BoardTest, CheckEvasions) {
    Move moves[256];
    Board board;
    board.setupStart();
    moves[0].move = 12345;
    EXPECT_EQ(board.gen_checkEvasions(moves, 0), 0);
    EXPECT_EQ(moves[0].move, 12345);
    // Double check by the rook on e8 and the knight on d3: king moves only, in king_delta order.
    board.inputFen("4r2k/8/8/8/8/3n4/8/4K3 w - - 0 1");
    int n = board.gen_checkEvasions(moves, 3);
    EXPECT_EQ(texts(moves, 3, n), (std::vector<std::string>{"e1d2", "e1f2", "e1d1", "e1f1", "e1e2"}));
    // A rook check: king moves, the capture of the checker, then the blocks from the checker on.
    board.inputFen("4r1k1/8/8/8/8/8/1B3N2/4K3 w - - 0 1");
    n = board.gen_checkEvasions(moves, 0);
    EXPECT_EQ(texts(moves, 0, n), (std::vector<std::string>{"e1d2", "e1d1", "e1f1", "e1e2", "b2e5", "f2e4"}));
    // A pawn check cannot be blocked; the pawn that has just stepped twice can be taken en passant.
    board.inputFen("4k3/3p4/8/4P3/4K3/8/8/8 b - - 0 1");
    play(board, {"d7d5"});
    ASSERT_TRUE(board.isInCheck());
    n = board.gen_checkEvasions(moves, 0);
    EXPECT_EQ(texts(moves, 0, n),
              (std::vector<std::string>{"e4f3", "e4d3", "e4d5", "e4f5", "e4d4", "e4e3", "e4f4", "e5d6"}));
}

// ---------------------------------------------------------------------------------------------
// The legal-move filter against the plain one: make every generated move, test the king, take
// it back. Taking back a capture, an en passant or a promotion re-adds a piece at the end of its
// list, so the plain filter permutes the lists, and that order decides the order of every later
// generation. The filter must give the same moves in the same order and leave the same lists,
// position after position along random games.

int plainLegalMoves(Board& board, Move* moves) {
    const int q = board.gen_noncaps(moves, 0);
    const int c = board.gen_caps(moves, q);
    int k = 0;
    for (int j = 0; j < q + c; ++j) {
        const int m = moves[j].move;
        board.makeMove(m);
        const int king = board.toMove == 1 ? board.b_king.pieces[0] : board.w_king.pieces[0];
        const bool legal = !board.isAttacked(king, board.toMove);
        moves[j].move = 0;
        if (legal) moves[k++].move = m;
        board.unmakeMove(m);
    }
    return k;
}

// Where the random games of the tests below begin, and in which mode.
struct GameStart {
    const char* fen;
    bool chess960;
};

TEST(BoardTest, LegalMovesLeaveTheListsAsMakingEveryMoveWould) {
    // Captures, promotions with and without capture, en passant, pins, checks and castling, in
    // standard chess and in Chess960 (where the king may castle across the rook's square).
    const GameStart starts[] = {
        {START, false},
        {KIWI, false},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", false},
        {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", false},
        {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", false},
        {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", false},
        {"8/7p/p5pb/4k3/P1pPn3/8/P5PP/1rB2RK1 b - d3 0 28", false},
        {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", false},
        {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", true},
        {"1rqbkrbn/1ppppp1p/1n6/p1N3p1/8/2P4P/PP1PPPP1/1RQBKRBN w FBfb - 0 9", true},
    };
    std::mt19937 random(20261222);
    Board fast;
    Board plain;
    Move fastMoves[256];
    Move plainMoves[256];
    int positions = 0;
    for (const auto& [fen, chess960] : starts) {
        fast.setChess960(chess960);
        plain.setChess960(chess960);
        for (int game = 0; game < 12; ++game) {
            fast.inputFen(fen);
            plain.inputFen(fen);
            for (int ply = 0; ply < 160; ++ply) {
                SCOPED_TRACE(fast.getFen());
                // Slots past the generated moves keep what they held; those of refused moves are 0.
                for (int i = 0; i < 256; ++i) fastMoves[i].move = plainMoves[i].move = -1;
                const int n = fast.gen_allLegalMoves(fastMoves, 0);
                const int expected = plainLegalMoves(plain, plainMoves);
                ASSERT_EQ(n, expected);
                for (int i = 0; i < 256; ++i) ASSERT_EQ(fastMoves[i].move, plainMoves[i].move) << i;
                ASSERT_EQ(listDifference(fast, plain), "");
                ++positions;
                if (n == 0 || fast.movesFifty >= 100) break;
                const int m = fastMoves[std::uniform_int_distribution<int>(0, n - 1)(random)].move;
                fast.makeMove(m);
                plain.makeMove(m);
            }
        }
    }
    EXPECT_GT(positions, 5000);
}

// Every generator writes the move fields of the slots it fills and nothing else: not the slots
// before startIndex or past its moves, not the scores.
TEST(BoardTest, GeneratorsWriteOnlyTheSlotsTheyFill) {
    const char* const starts[] = {
        START,
        KIWI,
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
    };
    const struct {
        const char* name;
        int (Board::*generate)(Move*, int);
    } generators[] = {
        {"gen_caps", &Board::gen_caps},
        {"gen_caps_and_promotions", &Board::gen_caps_and_promotions},
        {"gen_noncaps", &Board::gen_noncaps},
    };
    constexpr int START_INDEX = 5;
    std::mt19937 random(20270103);
    Board board;
    Move moves[256];
    Move legal[256];
    int captures = 0;
    for (const char* fen : starts) {
        for (int game = 0; game < 10; ++game) {
            board.inputFen(fen);
            for (int ply = 0; ply < 80; ++ply) {
                for (const auto& [name, generate] : generators) {
                    for (Move& m : moves) m = Move(-1, 7);
                    const int n = (board.*generate)(moves, START_INDEX);
                    if (generate == &Board::gen_caps) captures += n;
                    for (int i = 0; i < 256; ++i) {
                        ASSERT_EQ(moves[i].score, 7) << name << " slot " << i << " in " << board.getFen();
                        if (i < START_INDEX || i >= START_INDEX + n)
                            ASSERT_EQ(moves[i].move, -1) << name << " slot " << i << " in " << board.getFen();
                        else
                            ASSERT_NE(moves[i].move, -1) << name << " slot " << i << " in " << board.getFen();
                    }
                }
                const int n = board.gen_allLegalMoves(legal, 0);
                if (n == 0) break;
                board.makeMove(legal[std::uniform_int_distribution<int>(0, n - 1)(random)].move);
            }
        }
    }
    EXPECT_GT(captures, 1000);
}

// The check test from the last move alone against the full one, after every legal move of
// random games: direct checks of every kind, discovered checks (king moves included), checks by
// promotion, en passant and castling.
TEST(BoardTest, CheckAfterAMoveAsTheFullTestFindsIt) {
    const GameStart starts[] = {
        {START, false},
        {KIWI, false},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", false},
        {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", false},
        {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", false},
        // Discovered checks by king, knight and pawn, a pawn that checks as it passes.
        {"4k3/8/8/4K3/8/8/8/4R3 w - - 0 1", false},
        {"7k/8/8/3N4/8/1B6/8/K7 w - - 0 1", false},
        {"4k3/8/8/2pP4/8/8/8/R3K2R w KQ c6 0 1", false},
        {"1rqbkrbn/1ppppp1p/1n6/p1N3p1/8/2P4P/PP1PPPP1/1RQBKRBN w FBfb - 0 9", true},
    };
    std::mt19937 random(20270102);
    Board board;
    Move moves[256];
    int checks = 0;
    for (const auto& [fen, chess960] : starts) {
        board.setChess960(chess960);
        for (int game = 0; game < 20; ++game) {
            board.inputFen(fen);
            for (int ply = 0; ply < 120; ++ply) {
                const int n = board.gen_allLegalMoves(moves, 0);
                if (n == 0 || board.movesFifty >= 100) break;
                for (int i = 0; i < n; ++i) {
                    board.makeMove(moves[i].move);
                    const bool expected = board.isInCheck();
                    ASSERT_EQ(board.isInCheckAfter(moves[i].move), expected)
                        << board.getFen() << " after " << Move::inputNotation(moves[i].move);
                    checks += expected;
                    board.unmakeMove(moves[i].move);
                }
                board.makeMove(moves[std::uniform_int_distribution<int>(0, n - 1)(random)].move);
            }
        }
    }
    EXPECT_GT(checks, 1000);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Chess960: castling rights that name their rooks, castling as the king taking its own rook.

namespace {

Board board960(const std::string& fen) {
    Board board;
    board.setChess960(true);
    board.inputFen(fen);
    return board;
}

int castlingMoves(Board& board, std::vector<std::string>* texts = nullptr) {
    Move list[256];
    const int n = board.gen_allLegalMoves(list, 0);
    int castles = 0;
    for (int i = 0; i < n; ++i) {
        const int type = Move::moveType(list[i].move);
        if (type != D::SHORT_CASTLE && type != D::LONG_CASTLE) continue;
        ++castles;
        if (texts != nullptr) texts->push_back(Move::inputNotation(list[i].move));
    }
    return castles;
}

}  // namespace

TEST(BoardTest, Chess960CastlingFields) {
    struct Case {
        const char* fen;
        int white, black;
        std::array<int, 4> rooks;  // white short, white long, black short, black long; -1: no right
        const char* written;       // the castling field getFen writes
    };
    const char* const rnbqkbnr = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w ";
    const Case cases[] = {
        {"", 3, 3, {7, 0, 119, 112}, "KQkq"},  // rnbqkbnr with KQkq
        {"HAha", 3, 3, {7, 0, 119, 112}, "HAha"},
        {"qkQK", 3, 3, {7, 0, 119, 112}, "KQkq"},
        {"Hkq", 1, 3, {7, -1, 119, 112}, "Kkq"},  // a file letter beside KQkq: the X-FEN form
        {"Aa", 2, 2, {-1, 0, -1, 112}, "Aa"},
        {"-", 0, 0, {-1, -1, -1, -1}, "-"},
    };
    for (const Case& c : cases) {
        const std::string fen = std::string(rnbqkbnr) + (*c.fen != 0 ? c.fen : "KQkq") + " - 0 1";
        SCOPED_TRACE(fen);
        Board board = board960(fen);
        EXPECT_EQ(board.white_castle, c.white);
        EXPECT_EQ(board.black_castle, c.black);
        for (int i = 0; i < 4; ++i)
            if (c.rooks[i] >= 0) {
                EXPECT_EQ(board.castleRookSquare[i / 2][i % 2], c.rooks[i]) << i;
            }
        EXPECT_EQ(board.getFen(), std::string(rnbqkbnr) + c.written + " - 0 1");
        EXPECT_EQ(board.consistencyFault(), "");
    }
    const Case others[] = {
        {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", 3, 3, {7, 5, 119, 117}, "HFhf"},
        {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w KQkq - 2 9", 3, 3, {7, 5, 119, 117}, "KQkq"},
        // The short rook d1 is not the outermost: X-FEN names its file.
        {"1r2k1rr/8/8/8/8/8/8/RK1R3R w DQkq - 0 1", 3, 3, {3, 0, 119, 113}, "DQkq"},
        {"1r2k1rr/8/8/8/8/8/8/RK1R3R w KQkq - 0 1", 3, 3, {7, 0, 119, 113}, "KQkq"},
        {"1r2k1rr/8/8/8/8/8/8/RK1R3R w DAgb - 0 1", 3, 3, {3, 0, 118, 113}, "DAgb"},
        {"1r2k1rr/8/8/8/8/8/8/RK1R3R w Dg - 0 1", 1, 1, {3, -1, 118, -1}, "Dg"},
        // Letters without their rook, or with the king off its first rank, are dropped.
        {"4k3/8/8/8/8/8/8/1K5R w KQC - 0 1", 1, 0, {7, -1, -1, -1}, "K"},
        {"4k3/8/8/8/8/8/8/RK5R w BH - 0 1", 1, 0, {7, -1, -1, -1}, "H"},
        {"4k3/8/8/8/8/8/4K3/R6R w KQ - 0 1", 0, 0, {-1, -1, -1, -1}, "-"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w kQbc - 0 1", 2, 1, {-1, 0, 119, -1}, "Qk"},
    };
    for (const Case& c : others) {
        SCOPED_TRACE(c.fen);
        Board board = board960(c.fen);
        EXPECT_EQ(board.white_castle, c.white);
        EXPECT_EQ(board.black_castle, c.black);
        for (int i = 0; i < 4; ++i)
            if (c.rooks[i] >= 0) {
                EXPECT_EQ(board.castleRookSquare[i / 2][i % 2], c.rooks[i]) << i;
            }
        std::string expected = c.fen;
        const std::string::size_type field = expected.find(' ', expected.find(' ') + 1) + 1;
        expected.replace(field, expected.find(' ', field) - field, c.written);
        EXPECT_EQ(board.getFen(), expected);
        EXPECT_EQ(board.zobristKey, Zobrist::getZobristKey(board));
        EXPECT_EQ(board.consistencyFault(), "");
        // What the board writes it reads back as the same rights.
        Board again = board960(board.getFen());
        EXPECT_EQ(again.castleRookSquare, board.castleRookSquare);
        EXPECT_EQ(again.getFen(), board.getFen());
    }
    // In standard chess the field is read as before: file letters mean nothing.
    Board standard;
    standard.inputFen(std::string(rnbqkbnr) + "HAha - 0 1");
    EXPECT_EQ(standard.white_castle, 0);
    EXPECT_EQ(standard.getFen(), std::string(rnbqkbnr) + "- - 0 1");
}

TEST(BoardTest, Chess960CastlingMovesKingAndRook) {
    struct Case {
        const char* fen;
        const char* move;
        const char* after;  // as the outside engine writes it
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/RK6 w A - 0 1", "b1a1", "4k3/8/8/8/8/8/8/2KR4 b - - 1 1"},  // king beside its rook
        {"4k3/8/8/8/8/8/8/5KR1 w G - 0 1", "f1g1", "4k3/8/8/8/8/8/8/5RK1 b - - 1 1"},  // the two swap
        {"4k3/8/8/8/8/8/8/6KR w H - 0 1", "g1h1", "4k3/8/8/8/8/8/8/5RK1 b - - 1 1"},  // the king stays
        {"4k3/8/8/8/8/8/8/R1K5 w A - 0 1", "c1a1", "4k3/8/8/8/8/8/8/2KR4 b - - 1 1"},  // the king stays
        {"4k3/8/8/8/8/8/8/2RK4 w C - 0 1", "d1c1", "4k3/8/8/8/8/8/8/2KR4 b - - 1 1"},  // the two swap
        {"4k3/8/8/8/8/8/8/1K5R w H - 0 1", "b1h1", "4k3/8/8/8/8/8/8/5RK1 b - - 1 1"},
        {"4k3/8/8/8/8/8/8/3RK3 w D - 0 1", "e1d1", "4k3/8/8/8/8/8/8/2KR4 b - - 1 1"},  // the rook stays
        {"4k3/8/8/8/8/8/8/2R3K1 w C - 0 1", "g1c1", "4k3/8/8/8/8/8/8/2KR4 b - - 1 1"},  // onto the rook's square
        {"r5kr/8/8/8/8/8/8/4K3 b ha - 0 1", "g8h8", "r4rk1/8/8/8/8/8/8/4K3 w - - 1 2"},
        {"r5kr/8/8/8/8/8/8/4K3 b ha - 0 1", "g8a8", "2kr3r/8/8/8/8/8/8/4K3 w - - 1 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.move);
        Board board = board960(c.fen);
        const Snapshot before(board);
        const std::array<int, 128> indexes = board.boardArrayUnique;
        const int m = findLegal(board, c.move);
        ASSERT_NE(m, 0);
        EXPECT_EQ(board.boardArray[Move::toIndex(m)], board.toMove * D::W_ROOK);  // the king takes its rook
        board.makeMove(m);
        EXPECT_EQ(board.getFen(), c.after);
        EXPECT_EQ(board.consistencyFault(), "");
        EXPECT_EQ(board.captureHistory[0], 0);
        board.unmakeMove(m);
        EXPECT_TRUE(Snapshot(board) == before);
        EXPECT_EQ(board.consistencyFault(), "");
        for (int sq = 0; sq < 128; ++sq)
            if (board.boardArray[sq] != 0) {
                EXPECT_EQ(board.boardArrayUnique[sq], indexes[sq]) << sq;
            }
    }
}

TEST(BoardTest, Chess960CastlingRules) {
    struct Case {
        const char* fen;
        std::vector<std::string> castles;
        const char* what;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/RK5R w HA - 0 1", {"b1h1", "b1a1"}, "both ways, short first"},
        {"4k3/8/8/8/8/8/8/rR2K3 w B - 0 1", {}, "the rook leaves c1 open to the rook on a1"},
        {"r3k3/8/8/8/8/8/8/RK6 w A - 0 1", {"b1a1"}, "an attacked rook may castle"},
        {"1r2k3/8/8/8/8/8/8/RK6 w A - 0 1", {}, "in check"},
        {"2r1k3/8/8/8/8/8/8/1K5R w H - 0 1", {}, "the king passes the attacked c1"},
        {"4k3/8/8/8/8/8/8/RNK5 w A - 0 1", {}, "the rook's way is blocked"},
        {"4k3/8/8/8/8/8/8/1K4NR w H - 0 1", {}, "the king's target is taken"},
        {"k4r2/8/8/8/8/8/8/6KR w H - 0 1", {"g1h1"}, "the rook's target may be attacked"},
        {"3r3k/8/8/8/8/8/8/R1K5 w A - 0 1", {"c1a1"}, "the rook's target may be attacked"},
        {"4k3/8/8/8/8/8/8/2RK3q w C - 0 1", {}, "the queen on h1 sees c1 through d1 and e1"},
        {"r3k1r1/8/8/8/8/8/8/4K3 b ga - 0 1", {"e8g8", "e8a8"}, "black, the short rook on g8"},
        {"r3k1rR/8/8/8/8/8/8/4K3 b ga - 0 1", {"e8a8"}, "the rook on g8 shields its king's target from h8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.fen);
        Board board = board960(c.fen);
        std::vector<std::string> castles;
        castlingMoves(board, &castles);
        EXPECT_EQ(castles, c.castles);
        // The pseudo-legal generators give castling only when it is legal, first among the quiet moves.
        Move moves[256];
        const int q = board.gen_noncaps(moves, 0);
        std::vector<std::string> quiet;
        for (int i = 0; i < q && Move::moveType(moves[i].move) != 0; ++i)
            quiet.push_back(Move::inputNotation(moves[i].move));
        EXPECT_EQ(quiet, c.castles);
    }
}

TEST(BoardTest, Chess960RightsFollowTheirRooks) {
    struct Case {
        const char* fen;
        const char* move;
        int white, black;
    };
    const Case cases[] = {
        {"1r2k1r1/8/8/8/8/8/8/1R2K1R1 w GBgb - 0 1", "b1b2", 1, 3},   // the long rook leaves
        {"1r2k1r1/8/8/8/8/8/8/1R2K1R1 w GBgb - 0 1", "g1g8", 2, 2},   // the short rook takes its twin
        {"1r2k1r1/8/8/8/8/8/8/1R2K1R1 w GBgb - 0 1", "e1f1", 0, 3},   // the king moves
        {"1r2k1r1/8/8/8/8/8/8/1R2K1R1 w GBgb - 0 1", "e1b1", 0, 3},   // castling
        {"4k3/8/8/8/8/8/8/4K1RR w G - 0 1", "h1h2", 1, 0},            // not the castling rook
        {"4k3/8/8/8/8/8/8/4K1RR w G - 0 1", "g1g2", 0, 0},
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "a1a2", 1, 0},           // corner rooks as in standard chess
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.move);
        Board board = board960(c.fen);
        const int m = findLegal(board, c.move);
        ASSERT_NE(m, 0);
        board.makeMove(m);
        EXPECT_EQ(board.white_castle, c.white);
        EXPECT_EQ(board.black_castle, c.black);
        EXPECT_EQ(board.consistencyFault(), "");
    }
    // Standard chess knows only the corners: the rook on b1 carries no right there.
    Board standard;
    standard.inputFen("1r2k1r1/8/8/8/8/8/8/1R2K1R1 w KQkq - 0 1");
    play(standard, {"b1b2"});
    EXPECT_EQ(standard.white_castle, 3);
}

TEST(BoardTest, Chess960ValidatorsKnowTheCastlingOfTheirMode) {
    const int shortCastle = Move::createMove(D::W_KING, 1, 7, 0, D::SHORT_CASTLE, 0);  // b1h1
    const int longCastle = Move::createMove(D::W_KING, 1, 0, 0, D::LONG_CASTLE, 0);    // b1a1
    Board board = board960("4k3/8/8/8/8/8/8/RK5R w HA - 0 1");
    EXPECT_TRUE(board.validateHashMove(shortCastle));
    EXPECT_TRUE(board.validateHashMove(longCastle));
    EXPECT_TRUE(board.validateKiller(shortCastle));
    EXPECT_TRUE(board.validateKiller(longCastle));
    EXPECT_FALSE(board.validateHashMove(Move::createMove(D::W_KING, 1, 6, 0, D::SHORT_CASTLE, 0)));  // b1g1
    board = board960("4k3/8/8/8/8/8/8/RKN4R w HA - 0 1");  // c1 taken: neither way
    EXPECT_FALSE(board.validateHashMove(shortCastle));
    EXPECT_FALSE(board.validateHashMove(longCastle));
    EXPECT_FALSE(board.validateKiller(shortCastle));
    EXPECT_FALSE(board.validateKiller(longCastle));
    board = board960("4k3/8/8/8/8/8/8/RK5R b HA - 0 1");  // not White's turn
    EXPECT_FALSE(board.validateHashMove(shortCastle));
    EXPECT_FALSE(board.validateKiller(longCastle));

    // Castling from e1 with the rooks in the corners: each mode takes only its own form.
    const int standardShort = Move::createMove(D::W_KING, 4, 6, 0, D::SHORT_CASTLE, 0);   // e1g1
    const int kingTakesRook = Move::createMove(D::W_KING, 4, 7, 0, D::SHORT_CASTLE, 0);  // e1h1
    const char* const corners = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
    Board standard;
    standard.inputFen(corners);
    EXPECT_TRUE(standard.validateHashMove(standardShort));
    EXPECT_FALSE(standard.validateHashMove(kingTakesRook));
    EXPECT_TRUE(standard.validateKiller(standardShort));
    EXPECT_FALSE(standard.validateKiller(kingTakesRook));
    Board chess960 = board960(corners);
    EXPECT_FALSE(chess960.validateHashMove(standardShort));
    EXPECT_TRUE(chess960.validateHashMove(kingTakesRook));
    EXPECT_FALSE(chess960.validateKiller(standardShort));
    EXPECT_TRUE(chess960.validateKiller(kingTakesRook));
}

TEST(BoardTest, Chess960SwitchKeepsThePosition) {
    Board board;
    board.setupStart();
    const std::int64_t key = board.zobristKey;
    const std::int64_t polyglot = Zobrist::getPolyglotZobristKey(board);
    board.setChess960(true);
    EXPECT_TRUE(board.chess960);
    EXPECT_EQ(board.getFen(), START);
    EXPECT_EQ(board.zobristKey, key);  // the rights keep their keys
    EXPECT_EQ(Zobrist::getPolyglotZobristKey(board), polyglot);
    play(board, {"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "g8f6"});
    EXPECT_EQ(findLegal(board, "e1g1"), 0);
    EXPECT_NE(findLegal(board, "e1h1"), 0);
    Board copy(board);
    EXPECT_TRUE(copy.chess960);
    EXPECT_NE(findLegal(copy, "e1h1"), 0);
    Board assigned;
    assigned = board;
    EXPECT_NE(findLegal(assigned, "e1h1"), 0);
    play(board, {"e1h1"});
    EXPECT_EQ(board.getFen(), "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 5 4");
    board.setChess960(false);
    EXPECT_FALSE(board.chess960);
    play(board, {"f8c5", "d2d3"});
    EXPECT_NE(findLegal(board, "e8g8"), 0);
    EXPECT_EQ(findLegal(board, "e8h8"), 0);
    EXPECT_EQ(board.consistencyFault(), "");
    // Rights without a rook on their side of the king cannot name one: they go, and so do their keys.
    board.inputFen("4k3/8/8/8/8/8/8/R3K3 w KQkq - 0 1");
    board.setChess960(true);
    EXPECT_EQ(board.white_castle, 2);
    EXPECT_EQ(board.black_castle, 0);
    EXPECT_EQ(board.getFen(), "4k3/8/8/8/8/8/8/R3K3 w Q - 0 1");
    EXPECT_EQ(board.consistencyFault(), "");
    board.setChess960(true);  // no change
    EXPECT_EQ(board.getFen(), "4k3/8/8/8/8/8/8/R3K3 w Q - 0 1");
}
