#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "board/Board.h"
#include "board/Move.h"
#include "engine/Engine.h"
#include "main/Settings.h"
#include "main/Uci.h"
#include "main/UciMode.h"

namespace {

const std::string START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const std::string AFTER_E4_E5 = "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2";

// The key after each move of the line from the start position.
std::vector<std::int64_t> keysAlong(const std::vector<std::string>& moves) {
    Board board;
    board.setupStart();
    std::vector<std::int64_t> keys;
    for (const std::string& text : moves) {
        board.makeMove(Uci::receiveMove(text, board));
        keys.push_back(board.zobristKey);
    }
    return keys;
}

// The board holds exactly the position of the FEN text.
void expectPosition(const Board& board, const std::string& fen) {
    Board expected;
    expected.inputFen(fen);
    SCOPED_TRACE("expected " + fen);
    EXPECT_EQ(board.boardArray, expected.boardArray);
    EXPECT_EQ(board.toMove, expected.toMove);
    EXPECT_EQ(board.white_castle, expected.white_castle);
    EXPECT_EQ(board.black_castle, expected.black_castle);
    EXPECT_EQ(board.enPassant, expected.enPassant);
    EXPECT_EQ(board.movesFifty, expected.movesFifty);
    EXPECT_EQ(board.movesFull, expected.movesFull);
    EXPECT_EQ(board.zobristKey, expected.zobristKey);
}

// Restores the default table sizes and switches after a test that changed them.
class SettingsGuard {
public:
    ~SettingsGuard() {
        Settings& s = Settings::getInstance();
        s.setTranspositionTableSize(16);
        s.setEvalTableSize(8);
        s.setPawnTableSize(8);
        s.setPonder(false);
        s.getRepTable().clear();
    }
};

}  // namespace

TEST(UciTest, ExtractFEN) {
    struct Case {
        const char* line;
        const char* fen;
        bool faulty;
    };
    const Case cases[] = {
        {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 moves e2e4",
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false},
        {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false},
        // Six words: the four fields, each with its space.
        {"position fen 8/8/8/8/8/8/8/K6k w - -", "8/8/8/8/8/8/8/K6k w - - ", false},
        // Seven words: the seventh is not used.
        {"position fen 8/8/8/8/8/8/8/K6k w - - 5", "8/8/8/8/8/8/8/K6k w - - ", false},
        {"position fen 8/8/8/8/8/8/8/K6k w - - 3 40 moves a1a2 h1h2", "8/8/8/8/8/8/8/K6k w - - 3 40", false},
        // Four fields and then the moves: the moves are not read as counters.
        {"position fen 8/8/8/8/8/8/8/K6k w - - moves a1a2 h1h2", "8/8/8/8/8/8/8/K6k w - - ", false},
        {"position fen 8/8/8/8/8/8/8/K6k w - - 7 moves a1a2", "8/8/8/8/8/8/8/K6k w - - ", false},
        {"position fen x", "", true},
        {"position fen 8/8/8/8/8/8/8/K6k w -", "", true},
        {"position", "", true},
        {"", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        testing::internal::CaptureStdout();
        const std::string fen = Uci::extractFEN(c.line);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(fen, c.fen);
        EXPECT_EQ(out, c.faulty ? "Error: position fen command faulty\n" : "");
    }
}

TEST(UciTest, ExtractMoves) {
    struct Case {
        const char* line;
        const char* moves;
    };
    const Case cases[] = {
        {"position startpos moves e2e4 e7e5", "e2e4 e7e5"},
        {"position startpos", ""},
        {"position startpos moves", ""},          // no space after "moves"
        {"position startpos moves ", ""},
        {"position startpos moves e2e4 moves e7e5", "e2e4 moves e7e5"},  // the first marker counts
        {"position fen 8/8/8/8/8/8/8/K6k w - - 0 1 moves a1a2", "a1a2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Uci::extractMoves(c.line), c.moves);
    }
}

TEST(UciTest, ReceiveMove) {
    struct Case {
        const char* fen;
        const char* text;
        bool found;
    };
    const Case cases[] = {
        {START_FEN.c_str(), "e2e4", true},
        {START_FEN.c_str(), "g1f3", true},
        {START_FEN.c_str(), "e2e5", false},
        {START_FEN.c_str(), "E2E4", false},
        {START_FEN.c_str(), "e2e4 ", false},
        {START_FEN.c_str(), "", false},
        {START_FEN.c_str(), "e7e5", false},  // the other side's move
        // Castling is the king's move; the rook's square is not.
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", true},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", true},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1h1", false},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", true},
        // Promotions carry their letter; without it there is no such move.
        {"8/P6k/8/8/8/8/8/K7 w - - 0 1", "a7a8q", true},
        {"8/P6k/8/8/8/8/8/K7 w - - 0 1", "a7a8n", true},
        {"8/P6k/8/8/8/8/8/K7 w - - 0 1", "a7a8", false},
        {"8/P6k/8/8/8/8/8/K7 w - - 0 1", "a7a8Q", false},
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", "e5f6", true},
        // Pinned piece and a move into check.
        {"4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1", "e2d3", false},
        {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", "e1d1", false},
        {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", "e1e2", true},
        {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 1 1", "g8f8", false},  // mated: no move at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " / " + c.text);
        Board board;
        board.inputFen(c.fen);
        const std::string before = board.getFen();
        const int move = Uci::receiveMove(c.text, board);
        EXPECT_EQ(move != 0, c.found);
        if (move != 0) {
            EXPECT_EQ(Move::inputNotation(move), c.text);
        }
        EXPECT_EQ(board.getFen(), before);
    }
}

TEST(UciTest, ParseGo) {
    struct Case {
        const char* line;
        int wtime, btime, winc, binc;
        bool ponder, infinite;
        int depth, moveTime;
    };
    const int inf = UciMode::INFINITE_TIME;
    // Each line stands alone: nothing read from an earlier line is kept.
    const Case cases[] = {
        {"go infinite", inf, inf, 0, 0, false, true, 0, 0},
        {"go infinite ", inf, inf, 0, 0, false, true, 0, 0},
        {"go depth 5", 0, 0, 0, 0, false, false, 5, 0},
        {"go depth x", 0, 0, 0, 0, false, false, 0, 0},
        {"go depth -3", 0, 0, 0, 0, false, false, -3, 0},
        {"go movetime 2500", 0, 0, 0, 0, false, false, 0, 2500},
        {"go movetime 2.5", 0, 0, 0, 0, false, false, 0, 0},
        {"go wtime 60000 btime 50000 winc 1000 binc 900", 60000, 50000, 1000, 900, false, false, 0, 0},
        {"go wtime 60000 btime 60000 ponder", 60000, 60000, 0, 0, true, false, 0, 0},
        {"go ponder wtime 60000 btime 60000", 60000, 60000, 0, 0, true, false, 0, 0},
        {"go wtime 60000 ponder btime 60000", 60000, 60000, 0, 0, true, false, 0, 0},
        {"go wtime abc btime 40000", 0, 40000, 0, 0, false, false, 0, 0},
        {"go btime 1000 movestogo 20 wtime 2000", 2000, 1000, 0, 0, false, false, 0, 0},
        {"go wtime 99999999999 btime 5", 0, 5, 0, 0, false, false, 0, 0},
        {"go depth 6 wtime 300 btime 400 ponder", 300, 400, 0, 0, true, false, 6, 0},
        {"go movetime 100 depth 3", 0, 0, 0, 0, false, false, 3, 100},
        {"go infinite searchmoves e2e4 d2d4", inf, inf, 0, 0, false, true, 0, 0},
        // Too short for a value: nothing read past the end.
        {"go", 0, 0, 0, 0, false, false, 0, 0},
        {"go ", 0, 0, 0, 0, false, false, 0, 0},
        {"go ponder", 0, 0, 0, 0, true, false, 0, 0},
        {"go wtime 5", 5, 0, 0, 0, false, false, 0, 0},
        {"go wtime", 0, 0, 0, 0, false, false, 0, 0},
        {"go depth", 0, 0, 0, 0, false, false, 0, 0},
        {"go depth ", 0, 0, 0, 0, false, false, 0, 0},
        {"go movetime", 0, 0, 0, 0, false, false, 0, 0},
        {"go movetime ", 0, 0, 0, 0, false, false, 0, 0},
        {"gox", 0, 0, 0, 0, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const UciMode::GoLimits limits = UciMode::parseGo(c.line);
        EXPECT_EQ(limits.wtime, c.wtime);
        EXPECT_EQ(limits.btime, c.btime);
        EXPECT_EQ(limits.winc, c.winc);
        EXPECT_EQ(limits.binc, c.binc);
        EXPECT_EQ(limits.ponder, c.ponder);
        EXPECT_EQ(limits.infinite, c.infinite);
        EXPECT_EQ(limits.depth, c.depth);
        EXPECT_EQ(limits.movetime, c.moveTime);
    }
}

// The limits the design passes over: movestogo, nodes, mate and searchmoves, and which clocks
// were really given.
TEST(UciTest, ParseGoHostLimits) {
    const UciMode::GoLimits a = UciMode::parseGo("go wtime 0 btime -20 movestogo 1 nodes 5000000000 mate 3");
    EXPECT_TRUE(a.wtimeGiven);
    EXPECT_TRUE(a.btimeGiven);
    EXPECT_EQ(a.btime, -20);
    EXPECT_EQ(a.movestogo, 1);
    EXPECT_EQ(a.nodes, 5000000000LL);
    EXPECT_EQ(a.mate, 3);
    EXPECT_TRUE(a.searchmoves.empty());

    const UciMode::GoLimits b = UciMode::parseGo("go searchmoves e2e4  d2d4 zz depth 4 searchmoves g1f3");
    EXPECT_EQ(b.searchmoves, (std::vector<std::string>{"e2e4", "d2d4", "zz", "g1f3"}));
    EXPECT_EQ(b.depth, 4);
    EXPECT_FALSE(b.wtimeGiven);
    EXPECT_FALSE(b.btimeGiven);

    const UciMode::GoLimits c = UciMode::parseGo("go nodes x mate");
    EXPECT_EQ(c.nodes, 0);
    EXPECT_EQ(c.mate, 0);

    // A clock with "infinite" is no clock.
    const UciMode::GoLimits d = UciMode::parseGo("go wtime 1000 btime 1000 infinite");
    EXPECT_TRUE(d.infinite);
    EXPECT_FALSE(d.wtimeGiven);
}

TEST(UciTest, SetOption) {
    SettingsGuard guard;
    Settings& settings = Settings::getInstance();
    struct Case {
        const char* line;
        int ttSize, evalSize, pawnSize;
        bool ponder;
        bool failure;  // a "Failure when parsing set option: " report on the standard error stream
    };
    // Applied in order: each row sees the settings the rows before it left.
    const Case cases[] = {
        {"setoption name Hash value 64", 64, 8, 8, false, false},
        {"setoption name Hash value abc", 64, 8, 8, false, true},
        {"setoption name Hash value 64 x", 64, 8, 8, false, true},
        {"setoption name Hash value", 64, 8, 8, false, true},
        {"setoption name Hash value 0", 64, 8, 8, false, true},
        {"setoption name Hash value 65537", 64, 8, 8, false, true},
        {"setoption name Hash value -1", 64, 8, 8, false, true},
        {"setoption name Hash value 99999999999", 64, 8, 8, false, true},
        {"setoption name Hash value +2", 64, 8, 8, false, true},
        {"setoption name EvalHash value 32", 64, 32, 8, false, false},
        {"setoption name EvalHash value 33", 64, 32, 8, false, true},
        {"setoption name PawnHash value 1", 64, 32, 1, false, false},
        {"setoption name PawnHash value 2147483647", 64, 32, 1, false, true},
        {"setoption name PawnHash value x1", 64, 32, 1, false, true},
        {"setoption name hash value 2", 2, 32, 1, false, false},  // names are matched in any case
        {"setoption name HASH value 64", 64, 32, 1, false, false},
        {"setoption name Ponder value TRUE", 64, 32, 1, true, false},
        {"setoption name Ponder value yes", 64, 32, 1, false, true},  // read as false, and said
        {"setoption name Ponder value True", 64, 32, 1, true, false},
        {"setoption name Ponder value 1", 64, 32, 1, false, true},
        {"setoption name ponder value true", 64, 32, 1, true, false},
        {"setoption name Ponder value FALSE", 64, 32, 1, false, false},
        {"setoption name Unknown value 5", 64, 32, 1, false, true},
        {"setoption name", 64, 32, 1, false, true},
    };
    UciMode mode;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        mode.setOption(c.line);
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, "");
        EXPECT_EQ(settings.getTt_size(), c.ttSize);
        EXPECT_EQ(settings.getEval_size(), c.evalSize);
        EXPECT_EQ(settings.getPawn_size(), c.pawnSize);
        EXPECT_EQ(settings.getPonder(), c.ponder);
        if (c.failure) {
            EXPECT_EQ(err.rfind("Failure when parsing set option: ", 0), 0u) << err;
            EXPECT_GT(err.size(), std::string("Failure when parsing set option: \n").size()) << err;
            EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
        } else {
            EXPECT_EQ(err, "");
        }
    }
    EXPECT_EQ(settings.getTranspositionTable().HASHSIZE, 4194304);
    EXPECT_EQ(settings.getEvalHash().HASHSIZE, 4194304);
    EXPECT_EQ(settings.getPawnHash().HASHSIZE, 87381);

    testing::internal::CaptureStderr();
    mode.setOption("setoption name Hash value abc");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Failure when parsing set option: \"abc\" is not a decimal integer\n");
}

TEST(UciTest, PositionWithMoves) {
    SettingsGuard guard;
    RepTable& rep = Settings::getInstance().getRepTable();
    UciMode mode;
    testing::internal::CaptureStdout();
    mode.position("position startpos moves e2e4 e7e5");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    expectPosition(mode.board, AFTER_E4_E5);
    const std::vector<std::int64_t> keys = keysAlong({"e2e4", "e7e5"});
    EXPECT_TRUE(rep.repExists(keys[0]));
    EXPECT_TRUE(rep.repExists(keys[1]));
    Board start;
    start.setupStart();
    EXPECT_FALSE(rep.repExists(start.zobristKey));

    // A new position line starts the table afresh.
    testing::internal::CaptureStdout();
    mode.position("position startpos moves e2e5");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error in position string. Move e2e5 could not be found.\n");
    expectPosition(mode.board, START_FEN);
    EXPECT_FALSE(rep.repExists(keys[0]));
    EXPECT_FALSE(rep.repExists(keys[1]));

    // A bad word is skipped and the words after it still apply.
    testing::internal::CaptureStdout();
    mode.position("position startpos moves e2e4 xx e7e5");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error in position string. Move xx could not be found.\n");
    expectPosition(mode.board, AFTER_E4_E5);
}

TEST(UciTest, PositionFen) {
    SettingsGuard guard;
    UciMode mode;
    mode.useBook = true;
    testing::internal::CaptureStdout();
    mode.position("position fen 8/8/8/8/8/8/8/K6k w - - 0 1 moves a1a2 h1g2");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    expectPosition(mode.board, "8/8/8/8/8/8/K5k1/8 w - - 2 2");
    EXPECT_FALSE(mode.useBook);

    // A faulty line keeps the board; its moves are applied to it.
    mode.useBook = true;
    testing::internal::CaptureStdout();
    mode.position("position fen x moves a2b3");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: position fen command faulty\n");
    expectPosition(mode.board, "8/8/8/8/8/1K6/6k1/8 b - - 3 2");
    EXPECT_FALSE(mode.useBook);
}

TEST(UciTest, PositionFenRefusedKeepsBoard) {
    SettingsGuard guard;
    const char* refused[] = {
        "position fen 8/8/8/8/8/8/8/K6k w - - zero 1 moves e2e4",
        "position fen 8/8/8/8/8/8/8/K6k w - - 0 one moves e2e4",
        "position fen 8/8/8/8/8/8/8/K6k w - - 99999999999 1 moves e2e4",
    };
    for (const char* line : refused) {
        SCOPED_TRACE(line);
        UciMode mode;
        mode.position("position startpos moves d2d4 d7d5");
        const std::string before = mode.board.getFen();
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        mode.position(line);
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, "");
        EXPECT_EQ(err.rfind("Error: position fen not read: ", 0), 0u) << err;
        EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
        // The previous board, with the line's move made on it.
        expectPosition(mode.board, "rnbqkbnr/ppp1pppp/8/3p4/3PP3/8/PPP2PPP/RNBQKBNR b KQkq e3 0 2");
        EXPECT_NE(mode.board.getFen(), before);
    }
}

TEST(UciTest, PositionLongerThanTheHistory) {
    SettingsGuard guard;
    const char* cycle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    std::string line = "position startpos moves";
    const int total = Board::HISTORY_SIZE + 100;
    for (int i = 0; i < total; ++i) line += std::string(" ") + cycle[i % 4];
    UciMode mode;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    mode.position(line);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    // Every move is played; the board forgot the moves it no longer needs to take back.
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
    EXPECT_LT(mode.board.historyIndex, UciMode::GAME_PLY_LIMIT);
    Board expected;
    expected.setupStart();
    for (int i = 0; i < total % 4; ++i) expected.makeMove(Uci::receiveMove(cycle[i], expected));
    EXPECT_EQ(mode.board.zobristKey, expected.zobristKey);
    EXPECT_EQ(mode.board.toMove, expected.toMove);
    EXPECT_EQ(mode.board.movesFifty, total);
    EXPECT_EQ(mode.board.movesFull, 1 + total / 2);
    // The game's positions are in the repetition table: the last one came many times before.
    EXPECT_TRUE(Settings::getInstance().getRepTable().repExists(expected.zobristKey));

    // The next line starts a game afresh.
    mode.position("position startpos moves e2e4 e7e5");
    expectPosition(mode.board, AFTER_E4_E5);
}

TEST(UciTest, NewGame) {
    SettingsGuard guard;
    Settings& settings = Settings::getInstance();
    UciMode mode;
    mode.position("position startpos moves e2e4");
    mode.useBook = !settings.isUseOwnBook();
    const std::int64_t key = keysAlong({"e2e4"})[0];
    settings.getTranspositionTable().record(key, 3, TranspositionTable::HASH_EXACT, 10, 0);
    mode.newGame();
    EXPECT_EQ(mode.useBook, settings.isUseOwnBook());
    EXPECT_FALSE(settings.getRepTable().repExists(key));
    EXPECT_FALSE(settings.getTranspositionTable().entryExists(key));
    // The board is not changed.
    expectPosition(mode.board, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
}

TEST(UciTest, ChooseMove) {
    // Move texts, or "last" for the last legal move and "stale" for a move of another position.
    struct Case {
        const char* fen;
        const char* searchMove;  // "" for an empty result
        const char* onePlyMove;
        bool searched;
        const char* expected;  // "first" for the first legal move, "" for none at all
    };
    const Case cases[] = {
        {START_FEN.c_str(), "d2d4", "e2e4", true, "d2d4"},
        // Stopped before the first iteration completed: the one-ply best move.
        {START_FEN.c_str(), "", "last", true, "last"},
        // A stale move is never played; the first legal move is.
        {START_FEN.c_str(), "", "stale", true, "first"},
        {START_FEN.c_str(), "stale", "stale", true, "first"},
        // No search made: the one-ply move of an earlier search does not count.
        {START_FEN.c_str(), "", "last", false, "first"},
        {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 1 1", "", "stale", true, ""},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "", "stale", true, ""},
    };
    // The one-ply move is what the search just made left; a book answer has no search.
    const auto search = std::make_unique<SearchResult>();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " / " + c.searchMove + " / " + c.onePlyMove);
        Board board;
        board.inputFen(c.fen);
        std::array<Move, 256> moves;
        const int count = board.gen_allLegalMoves(moves.data(), 0);
        const auto resolve = [&](const std::string& text) {
            // The black king from e8 to f8: not a move of any of these positions.
            if (text == "stale") return Move::createMove(-1, 116, 117, 0, 0, 0);
            if (text == "last") return moves[count - 1].move;
            if (text == "first") return moves[0].move;
            return text.empty() ? 0 : Uci::receiveMove(text, board);
        };
        LineEval result;
        result.line[0] = resolve(c.searchMove);
        search->onePlyBestMove = resolve(c.onePlyMove);
        const int move = UciMode::chooseMove(result, board, c.searched ? search.get() : nullptr);
        if (*c.expected) {
            ASSERT_GT(count, 1);
            EXPECT_EQ(move, resolve(c.expected));
        } else {
            EXPECT_EQ(count, 0);
            EXPECT_EQ(move, 0);
        }
    }
}

TEST(UciTest, Chess960Option) {
    SettingsGuard guard;
    UciMode mode;
    EXPECT_FALSE(mode.board.chess960);
    for (const char* line : {"setoption name UCI_Chess960 value true", "setoption name UCI_Chess960 value TRUE"}) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        mode.setOption(line);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_TRUE(mode.board.chess960) << line;
    }

    // Castling as the king taking its own rook: White's king goes to g1 past its rook, which
    // stays; Black's king goes one square, its rook across it.
    testing::internal::CaptureStdout();
    mode.position("position fen 1r1k1r2/pppppppp/8/8/8/8/PPPPPPPP/1R1K1R2 w KQkq - 0 1 moves d1f1 d8b8");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(mode.board.getFen(), "2kr1r2/pppppppp/8/8/8/8/PPPPPPPP/1R3RK1 w - - 2 2");
    EXPECT_EQ(mode.board.consistencyFault(), "");

    const std::string italian = "position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 ";
    testing::internal::CaptureStdout();
    mode.position(italian + "e1h1");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(mode.board.getFen(), "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 5 4");
    testing::internal::CaptureStdout();
    mode.position(italian + "e1g1");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error in position string. Move e1g1 could not be found.\n");

    // Off again: the standard notation, on the same host lines.
    mode.setOption("setoption name UCI_Chess960 value false");
    EXPECT_FALSE(mode.board.chess960);
    testing::internal::CaptureStdout();
    mode.position(italian + "e1g1");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(mode.board.getFen(), "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 5 4");
    testing::internal::CaptureStdout();
    mode.position(italian + "e1h1");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error in position string. Move e1h1 could not be found.\n");
    // Anything but "true" is false, as for the other check options.
    mode.setOption("setoption name UCI_Chess960 value true");
    mode.setOption("setoption name UCI_Chess960 value yes");
    EXPECT_FALSE(mode.board.chess960);
}
