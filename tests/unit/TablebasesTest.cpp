// The Syzygy tables: loading and what it says, damaged files, the root ranking against Debian's
// fathom tool, the fifty-move rule and the probe limit, and positions played to their end, by the
// engine alone and against Stockfish without tables.
// The tables are the project's test tables beside the clone (or at VARNOLT_SYZYGY_PATH).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "EngineProcess.h"
#include "ScriptedHost.h"
#include "board/Board.h"
#include "board/Move.h"
#include "engine/Engine.h"
#include "engine/SearchTypes.h"
#include "engine/Tablebases.h"
#include "main/Settings.h"
#include "SyzygyTables.h"

namespace {

namespace fs = std::filesystem;

std::string tablePath() { return syzygyTablePath(); }

const char* const FATHOM = "/usr/games/fathom";

// fathom's tags for a position: WDL and DTZ.
std::map<std::string, std::string> fathomTags(const std::string& fen) {
    std::map<std::string, std::string> tags;
    const std::string command = std::string(FATHOM) + " --path=" + tablePath() + " '" + fen + "' 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return tags;
    std::array<char, 4096> buffer{};
    const std::regex tag(R"(^\[(\w+) \"(.*)\"\])");
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) {
        std::smatch m;
        const std::string line(buffer.data());
        if (std::regex_search(line, m, tag)) tags[m[1]] = m[2];
    }
    pclose(pipe);
    return tags;
}

class TablebasesTest : public ::testing::Test {
protected:
    Tablebases& tb = Settings::getInstance().getTablebases();
    void TearDown() override {
        tb.load("");
        tb.setRule50(true);
        tb.setProbeLimit(Tablebases::PROBE_LIMIT_DEFAULT);
        tb.setProbeDepth(Tablebases::PROBE_DEPTH_DEFAULT);
    }
    Limits ranked(const std::string& fen) {
        Board board;
        board.inputFen(fen);
        Limits limits;
        ranks = tb.restrictRoot(board, limits);
        return limits;
    }
    bool ranks = false;
};

TEST_F(TablebasesTest, LoadingSaysWhatWasFound) {
    REQUIRE_SYZYGY_TABLES();
    const std::vector<std::string> lines = tb.load(tablePath());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "info string Syzygy tablebases: 40 tables (40 with DTZ) of up to 5 pieces found in " +
                            tablePath());
    EXPECT_EQ(tb.tableCount(), 40);
    EXPECT_EQ(tb.largest(), 5);
    // An empty path unloads them and says nothing.
    EXPECT_TRUE(tb.load("").empty());
    EXPECT_EQ(tb.largest(), 0);
}

TEST_F(TablebasesTest, BadPathsAreSaidTheSameWay) {
    REQUIRE_SYZYGY_LIBRARY();
    TempDir empty;
    const std::string missing = empty.path + "/none";
    EXPECT_EQ(tb.load(missing), (std::vector<std::string>{
                                    "info string Syzygy tablebases: no folder " + missing,
                                    "info string Syzygy tablebases: 0 tables (0 with DTZ) of up to 0 pieces found in " +
                                        missing}));
    EXPECT_EQ(tb.load(empty.path), (std::vector<std::string>{
                                       "info string Syzygy tablebases: 0 tables (0 with DTZ) of up to 0 pieces "
                                       "found in " + empty.path}));
    EXPECT_EQ(tb.largest(), 0);
    Board board;
    board.inputFen("k7/8/8/8/8/8/8/4KQ2 w - - 0 1");
    Limits limits;
    EXPECT_FALSE(tb.restrictRoot(board, limits));
}

// Damaged copies in a folder of their own: each is left out with its reason, and probing every
// material afterwards neither crashes nor reads a left-out table.
TEST_F(TablebasesTest, DamagedFilesAreLeftOut) {
    REQUIRE_SYZYGY_TABLES();
    TempDir dir;
    for (const char* name : {"KQvK", "KRvK", "KBNvK", "KPvK", "KNvK", "KBvK"})
        for (const char* ext : {".rtbw", ".rtbz"}) {
            fs::copy_file(fs::path(tablePath()) / (std::string(name) + ext), fs::path(dir.path) / (std::string(name) + ext));
            fs::permissions(fs::path(dir.path) / (std::string(name) + ext), fs::perms::owner_write, fs::perm_options::add);
        }
    const auto file = [&](const char* n) { return (fs::path(dir.path) / n).string(); };
    fs::resize_file(file("KQvK.rtbw"), 100);  // truncated
    {
        std::fstream f(file("KRvK.rtbz"), std::ios::in | std::ios::out | std::ios::binary);
        f.write("\0\0\0\0", 4);  // no magic number
    }
    {
        // Scrambled contents behind an intact magic number and size.
        std::fstream f(file("KBNvK.rtbw"), std::ios::in | std::ios::out | std::ios::binary);
        std::mt19937 random(7);
        const auto size = static_cast<std::uint32_t>(fs::file_size(file("KBNvK.rtbw")));
        for (std::uint32_t i = 0; i < size / 4; ++i) {
            f.seekp(4 + random() % (size - 4));
            f.put(static_cast<char>(random()));
        }
    }
    const std::vector<std::string> lines = tb.load(dir.path);
    const auto said = [&](const std::string& text) { return std::find(lines.begin(), lines.end(), text) != lines.end(); };
    EXPECT_TRUE(said("info string Syzygy tablebases: KQvK.rtbw left out: truncated (100 bytes)"));
    EXPECT_TRUE(said("info string Syzygy tablebases: KRvK.rtbz left out: not a Syzygy table"));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("info string Syzygy tablebases: KBNvK.rtbw left out: damaged (", 0) == 0;
    })) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines.back(),
              "info string Syzygy tablebases: 4 tables (5 with DTZ) of up to 3 pieces found in " + dir.path);
    for (const char* fen : {"k7/8/8/8/8/8/8/4KQ2 w - - 0 1", "8/8/8/4k3/8/8/8/R3K3 b - - 0 1",
                            "7k/8/8/8/8/8/8/KBN5 w - - 0 1", "8/4P3/8/8/8/8/k7/4K3 w - - 0 1"}) {
        SCOPED_TRACE(fen);
        Board board;
        board.inputFen(fen);
        Limits limits;
        tb.restrictRoot(board, limits);
        tb.probeWdl(board);
        tb.describe(board);
    }
    Board board;
    board.inputFen("k7/8/8/8/8/8/8/4KQ2 w - - 0 1");
    EXPECT_EQ(tb.probeWdl(board), Tablebases::FAILED);
}

// Each kind of damage to the structure the library relies on is named when the file is left out;
// the other tables load, and probing the material of the one left out fails without a crash.
// KQvK's WDL file: flags at 4, then the order and pieces of the two sides (low and high four bits)
// at 5 to 8; the first side's part is a constant (flags 0x80 and the value at 10 and 11), the
// second's decoding header at 12: block size, index spacing, padding blocks, the block count at
// 16, the longest and shortest code at 20 and 21, the first symbol of each of the seven lengths
// from 22, the symbol count at 36 and the symbols from 38, three bytes each. KRvKR's DTZ file maps
// its symbol values to distances: the first of its four maps, of four entries, at 412. The pieces
// of KPvK's WDL file (pawn, king, king) and of KQQvK's (the kings first) at 6 to 8 and 6 to 9.
TEST_F(TablebasesTest, StructureFaultsAreNamed) {
    REQUIRE_SYZYGY_TABLES();
    struct Damage {
        const char* file;
        std::vector<std::pair<int, int>> bytes;  // offset, new value
        const char* fault;
    };
    const Damage cases[] = {
        {"KQvK.rtbw", {{4, 0x30}}, "one side to move missing"},
        {"KQvK.rtbw", {{5, 0x0f}}, "group order out of range"},
        {"KQvK.rtbw", {{6, 0xe9}}, "pieces do not match the name"},
        {"KQvK.rtbw", {{6, 0xe5}}, "pieces do not match the name"},
        {"KQvK.rtbw", {{11, 0x05}}, "value out of range"},
        {"KQvK.rtbw", {{14, 0x00}}, "block layout out of range"},
        {"KQvK.rtbw", {{17, 0xff}, {18, 0xff}}, "tables run past the end of the file"},
        {"KQvK.rtbw", {{21, 0x09}}, "code lengths out of range"},
        {"KQvK.rtbw", {{36, 0x00}, {37, 0x10}}, "symbol count out of range"},
        {"KQvK.rtbw", {{22, 0xff}, {23, 0xff}}, "decoding table out of range"},
        {"KQvK.rtbw", {{36, 0x05}}, "symbol out of range"},
        {"KQvK.rtbw", {{38, 0x00}, {39, 0x00}, {40, 0x00}}, "symbol pairs loop"},
        {"KQvK.rtbw", {{38, 0xa0}, {39, 0x1f}, {40, 0x00}}, "symbol pair out of range"},
        {"KQvK.rtbw", {{38, 0x09}, {39, 0xf0}, {40, 0xff}}, "value out of range"},
        {"KRvKR.rtbz", {{412, 0x01}}, "value out of range"},
        {"KRvKR.rtbz", {{412, 0xff}}, "tables run past the end of the file"},
        {"KPvK.rtbw", {{6, 0x66}, {7, 0x11}}, "pieces in the wrong order"},
        {"KQQvK.rtbw", {{6, 0xe5}, {7, 0x65}, {8, 0x5e}, {9, 0x56}}, "pieces in the wrong order"},
    };
    const std::map<std::string, const char*> FENS = {{"KQvK", "k7/8/8/8/8/8/8/4KQ2 w - - 0 1"},
                                                     {"KPvK", "8/4P3/8/8/8/8/k7/4K3 w - - 0 1"},
                                                     {"KQQvK", "k7/8/8/8/8/8/8/3QKQ2 w - - 0 1"}};
    for (const Damage& damage : cases) {
        SCOPED_TRACE(damage.fault);
        TempDir dir;
        const std::string material = fs::path(damage.file).stem().string();
        std::vector<std::string> materials = {"KQvK", "KRvK", "KRvKR"};
        if (std::find(materials.begin(), materials.end(), material) == materials.end()) materials.push_back(material);
        for (const std::string& m : materials)
            for (const char* ext : {".rtbw", ".rtbz"}) {
                fs::copy_file(fs::path(tablePath()) / (m + ext), fs::path(dir.path) / (m + ext));
                fs::permissions(fs::path(dir.path) / (m + ext), fs::perms::owner_write, fs::perm_options::add);
            }
        {
            std::fstream f((fs::path(dir.path) / damage.file).string(), std::ios::in | std::ios::out | std::ios::binary);
            for (const auto& [offset, value] : damage.bytes) {
                f.seekp(offset);
                f.put(static_cast<char>(value));
            }
        }
        const bool wdl = std::string(damage.file).ends_with(".rtbw");
        const int count = static_cast<int>(materials.size());
        EXPECT_EQ(tb.load(dir.path),
                  (std::vector<std::string>{
                      std::string("info string Syzygy tablebases: ") + damage.file + " left out: damaged (" +
                          damage.fault + ")",
                      "info string Syzygy tablebases: " + std::to_string(wdl ? count - 1 : count) + " tables (" +
                          std::to_string(wdl ? count : count - 1) + " with DTZ) of up to 4 pieces found in " +
                          dir.path}));
        Board board;
        if (wdl) {
            board.inputFen(FENS.at(material));
            EXPECT_EQ(tb.probeWdl(board), Tablebases::FAILED);
        }
        board.inputFen("8/8/8/4k3/8/8/8/R3K3 b - - 0 1");
        EXPECT_EQ(tb.probeWdl(board), Tablebases::LOSS);
        // A KRvKR win: its root moves by the DTZ table unless that was left out, then by WDL.
        board.inputFen("3k4/8/3K4/8/8/8/7r/R7 w - - 0 1");
        Tablebases::RootRanking ranking;
        EXPECT_TRUE(tb.rankRoot(board, ranking));
        EXPECT_EQ(ranking.dtz, wdl);
    }
}

// The checksums: every test table is whole, and one byte changed anywhere (its data, its header,
// the checksum itself) makes its file damaged, and only that one; a missing folder is a failure.
TEST_F(TablebasesTest, VerifyFindsAChangedByte) {
    REQUIRE_SYZYGY_TABLES();
    int failures = -1;
    std::vector<std::string> lines = Tablebases::verify({tablePath()}, failures);
    EXPECT_EQ(failures, 0);
    ASSERT_EQ(lines.size(), 81u);
    EXPECT_EQ(lines[0], (fs::path(tablePath()) / "KBBvK.rtbw").string() + " ok");
    EXPECT_EQ(lines.back(), "80 table files: 80 ok, 0 damaged");
    for (const int offset : {5, 1000, 3400 - 8}) {
        SCOPED_TRACE(offset);
        TempDir dir;
        for (const char* name : {"KRvKR.rtbw", "KRvKR.rtbz"}) fs::copy_file(fs::path(tablePath()) / name, fs::path(dir.path) / name);
        const fs::path file = fs::path(dir.path) / "KRvKR.rtbz";  // 3408 bytes, its checksum from 3392
        fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
        {
            std::fstream f(file.string(), std::ios::in | std::ios::out | std::ios::binary);
            f.seekg(offset);
            const int old = f.get();
            f.seekp(offset);
            f.put(static_cast<char>(old ^ 0x01));
        }
        const std::string missing = dir.path + "/none";
        lines = Tablebases::verify({dir.path, missing}, failures);
        EXPECT_EQ(lines, (std::vector<std::string>{(fs::path(dir.path) / "KRvKR.rtbw").string() + " ok",
                                                   file.string() + " damaged", "no folder " + missing,
                                                   "2 table files: 1 ok, 1 damaged"}));
        EXPECT_EQ(failures, 2);
    }
}

// One byte changed in KRvK's WDL file (found by the fuzzer): a symbol pair naming a symbol that does
// not exist, which made the library's decoder read outside the table's data. The structure check
// leaves the file out, and loading and probing again and again, whatever the probes before,
// crashes nothing.
TEST_F(TablebasesTest, TableDecodedOutsideItsDataDoesNotCrash) {
    REQUIRE_SYZYGY_TABLES();
    TempDir dir;
    for (const char* name : {"KQvK", "KRvK", "KPvK", "KBNvK"})
        for (const char* ext : {".rtbw", ".rtbz"}) {
            fs::copy_file(fs::path(tablePath()) / (std::string(name) + ext), fs::path(dir.path) / (std::string(name) + ext));
            fs::permissions(fs::path(dir.path) / (std::string(name) + ext), fs::perms::owner_write, fs::perm_options::add);
        }
    {
        std::fstream f((fs::path(dir.path) / "KRvK.rtbw").string(), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(48);
        f.put(static_cast<char>(0xfc));
    }
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const std::vector<std::string> lines = tb.load(dir.path);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), "info string Syzygy tablebases: KRvK.rtbw left out: damaged (symbol pair out of range)");
        for (const char* fen : {"8/8/8/4k3/8/8/8/R3K3 b - - 0 1", "k7/8/8/8/8/8/8/4KQ2 w - - 0 1",
                                "8/8/3k4/8/8/8/1R6/6K1 w - - 0 1", "7k/8/8/8/8/8/8/KBN5 w - - 0 1"}) {
            SCOPED_TRACE(fen);
            Board board;
            board.inputFen(fen);
            Limits limits;
            tb.probeWdl(board);
            tb.restrictRoot(board, limits);
            tb.describe(board);
        }
    }
}

// The console's WDL and DTZ against fathom, and every move the root keeps against fathom's
// result of the position it leaves.
TEST_F(TablebasesTest, RootAgreesWithFathom) {
    REQUIRE_SYZYGY_TABLES();
    if (!fs::exists(FATHOM)) GTEST_SKIP() << FATHOM << " is absent (Debian package fathom)";
    tb.load(tablePath());
    const char* const FENS[] = {
        "k7/8/8/8/8/8/8/4KQ2 w - - 0 1",           // KQvK, white wins
        "8/8/8/4k3/8/8/8/R3K3 b - - 0 1",          // KRvK, black to move loses
        "8/8/8/4k3/8/8/8/KN6 w - - 0 1",           // KNvK, a draw
        "7k/8/8/8/8/8/8/KBN5 w - - 0 1",           // KBNvK
        "8/4P3/8/8/8/8/k7/4K3 w - - 0 1",          // KPvK, one move from promotion
        "8/8/8/8/4pP2/8/8/K6k b - f3 0 1",         // KPvKP, en passant
        "8/8/8/3k4/8/8/2r5/K2Q4 b - - 0 1",        // KQvKR, black to move
        "3K4/3P1k2/8/8/8/8/r7/4R3 w - - 0 1",      // KRPvKR, won
        "8/3kP3/8/4K3/8/8/r7/7R w - - 0 1",        // KRPvKR, a promotion that draws
        "8/8/4k3/8/8/2K5/2P5/8 b - - 0 1",         // KPvK, black to move
    };
    const std::map<std::string, int> WDL = {{"Loss", 0}, {"Draw", 2}, {"Win", 4}};
    for (const char* fen : FENS) {
        SCOPED_TRACE(fen);
        std::map<std::string, std::string> tags = fathomTags(fen);
        ASSERT_TRUE(tags.count("WDL") && tags.count("DTZ"));
        Board board;
        board.inputFen(fen);
        const std::string text = tb.describe(board);
        EXPECT_EQ(text.substr(0, text.find("\nBest")), "WDL: " + tags["WDL"] + "\nDTZ: " + tags["DTZ"]);
        Limits limits;
        ASSERT_TRUE(tb.restrictRoot(board, limits));
        ASSERT_GT(limits.searchMovesCount, 0);
        const int rootWdl = WDL.at(tags["WDL"]);
        for (int i = 0; i < limits.searchMovesCount; ++i) {
            const int m = limits.searchMoves[i];
            SCOPED_TRACE(Move::inputNotation(m));
            board.makeMove(m);
            std::string child = board.getFen();
            board.unmakeMove(m);
            // fathom reads the child with a fresh counter, as the tables are made.
            child = std::regex_replace(child, std::regex(" [0-9]+ ([0-9]+)$"), " 0 $1");
            std::map<std::string, std::string> after = fathomTags(child);
            if (!after.count("WDL")) {
                // Mate or stalemate: fathom has no table probe for it.
                EXPECT_EQ(rootWdl, 4);
                continue;
            }
            EXPECT_EQ(4 - WDL.at(after["WDL"]), rootWdl);
        }
    }
}

TEST_F(TablebasesTest, ScoresFiftyMoveRuleAndProbeLimit) {
    REQUIRE_SYZYGY_TABLES();
    tb.load(tablePath());
    struct Case {
        const char* fen;
        bool rule50;
        int limit;
        bool ranks;
        int score;
    };
    const Case CASES[] = {
        {"k7/8/8/8/8/8/8/4KQ2 w - - 0 1", true, 7, true, Tablebases::WIN_SCORE - 13},
        {"8/8/8/4k3/8/8/8/R3K3 b - - 0 1", true, 7, true, -Tablebases::WIN_SCORE + 28},
        {"8/8/8/4k3/8/8/8/KN6 w - - 0 1", true, 7, true, 0},
        // Thirteen plies to mate with 90 already gone: the rule makes it a draw, unless it is off.
        {"k7/8/8/8/8/8/8/4KQ2 w - - 90 60", true, 7, true, 0},
        {"k7/8/8/8/8/8/8/4KQ2 w - - 90 60", false, 7, true, Tablebases::WIN_SCORE - 13},
        // The limit: four pieces are not probed below 4, nothing at 0.
        {"7k/8/8/8/8/8/8/KBN5 w - - 0 1", true, 3, false, 0},
        {"k7/8/8/8/8/8/8/4KQ2 w - - 0 1", true, 3, true, Tablebases::WIN_SCORE - 13},
        {"k7/8/8/8/8/8/8/4KQ2 w - - 0 1", true, 0, false, 0},
        // Castling rights keep a position out of the tables.
        {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", true, 7, false, 0},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.fen);
        tb.setRule50(c.rule50);
        tb.setProbeLimit(c.limit);
        const Limits limits = ranked(c.fen);
        EXPECT_EQ(ranks, c.ranks);
        if (ranks) {
            EXPECT_TRUE(limits.tablebaseRoot);
            EXPECT_EQ(limits.tablebaseScore, c.score);
        }
    }
    EXPECT_THROW(tb.setProbeLimit(8), std::invalid_argument);
    EXPECT_THROW(tb.setProbeDepth(0), std::invalid_argument);
    EXPECT_THROW(tb.setProbeDepth(101), std::invalid_argument);
}

// Won positions played to their end, the winner by the engine with the tables at a small depth,
// the defender by the tables' longest resistance: every one ends in mate or a won promotion
// within the fifty-move rule.
TEST_F(TablebasesTest, WinsAreConvertedInPlay) {
    REQUIRE_SYZYGY_TABLES();
    tb.load(tablePath());
    struct Case {
        const char* fen;
        int maxMoves;
    };
    const Case CASES[] = {
        {"7k/8/8/8/8/8/8/KBN5 w - - 0 1", 50},       // KBNvK
        {"8/8/8/4k3/8/8/8/R3K3 w - - 0 1", 50},      // KRvK
        {"8/8/3k4/8/8/6r1/8/K1Q5 w - - 0 1", 50},    // KQvKR
        {"3K4/3P1k2/8/8/8/8/r7/4R3 w - - 0 1", 80},  // KRPvKR, through a promotion
    };
    ScriptedHost host;
    Engine engine(Settings::getInstance().getTables(), host);
    engine.useTablebases(&tb);
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.fen);
        Board board;
        board.inputFen(c.fen);
        const int winner = board.toMove;
        int moves = 0;
        bool mated = false;
        int longestFifty = 0;
        testing::internal::CaptureStdout();
        for (int ply = 0; ply < 2 * c.maxMoves + 2; ++ply) {
            std::array<Move, 256> legal;
            if (board.gen_allLegalMoves(legal.data(), 0) == 0) {
                mated = board.isInCheck() && board.toMove != winner;
                break;
            }
            longestFifty = std::max(longestFifty, board.movesFifty);
            const SearchResult& r = engine.search(board, 4, 0, 0, 0, false);
            if (r.best.line[0] == 0) break;
            board.makeMove(r.best.line[0]);
            if (board.toMove != winner) ++moves;
        }
        testing::internal::GetCapturedStdout();
        EXPECT_LT(longestFifty, 100);
        EXPECT_TRUE(mated) << "after " << moves << " moves: " << board.getFen();
        EXPECT_LE(moves, c.maxMoves);
        std::printf("%s: mated in %d moves\n", c.fen, moves);
    }
}

// Won positions played to their end by the program with the tables against Stockfish without
// them, both at a short fixed time a move, every game in its own pair of processes, the games at
// once. The board of the test referees: every move must be legal, and the game must end in mate
// by the winner with the fifty-move counter below 100 all the way.
TEST(TablebasesProgramTest, WinsConvertedAgainstStockfish) {
    REQUIRE_SYZYGY_TABLES();
    const std::string STOCKFISH = "/usr/games/stockfish";
    if (!fs::exists(STOCKFISH)) GTEST_SKIP() << STOCKFISH << " is absent (Debian package stockfish)";
    // Won for the side to move by the tables (fathom's DTZ in plies after each), none a capture
    // or a mate away. The last two start with the fifty-move counter so far on that only a
    // conversion as fast as the tables know one stays within the rule.
    const char* const FENS[] = {
        "7k/8/8/8/8/8/8/KBN5 w - - 0 1",         // KBNvK, 56
        "8/8/8/8/8/8/8/kbn4K b - - 0 1",         // KBNvK, black wins, 44
        "8/8/8/4k3/8/8/8/R3K3 w - - 0 1",        // KRvK, 27
        "8/K1k5/4r3/8/8/8/8/1Q6 w - - 0 1",      // KQvKR, 53
        "3K4/3P1k2/8/8/8/8/r7/4R3 w - - 0 1",    // KRPvKR, through a promotion, 9
        "4r3/8/8/8/8/R7/3p1K2/3k4 b - - 0 1",    // KRPvKR, black wins, 7
        "7k/8/8/8/8/8/8/KBN5 w - - 42 60",       // KBNvK, 56 + 42 = 98
        "8/K1k5/4r3/8/8/8/8/1Q6 w - - 45 60",    // KQvKR, 53 + 45 = 98
    };
    const int MOVETIME = 100;  // milliseconds a move, each side
    struct Game {
        std::string fen;
        std::string end;  // "mate", or what went wrong
        int moves = 0;    // the winner's moves
        int longestFifty = 0;
        std::string line;
    };
    const auto play = [&](const std::string& fen) {
        Game game{fen, "", 0, 0, ""};
        TempDir dir;
        EngineProcess varnolt(VARNOLT_BINARY, {}, dir.path);
        EngineProcess stockfish(STOCKFISH, {}, dir.path);
        if (!varnolt.started() || !stockfish.started()) return game.end = "not started", game;
        // Empty when the engine answered "uciok" and "readyok", else what it did instead.
        const auto ready = [](EngineProcess& e, const std::string& name, const std::vector<std::string>& options) {
            e.send("uci");
            std::vector<std::string> lines = e.readUntil([](const std::string& l) { return l == "uciok"; });
            if (lines.empty() || lines.back() != "uciok")
                return "no uciok from " + name + " (" + std::to_string(lines.size()) + " lines; error output: " +
                       e.errorText() + ")";
            for (const std::string& o : options) e.send("setoption name " + o);
            e.send("isready");
            lines = e.readUntil([](const std::string& l) { return l == "readyok"; });
            if (lines.empty() || lines.back() != "readyok")
                return "no readyok from " + name + " (error output: " + e.errorText() + ")";
            return std::string();
        };
        game.end = ready(varnolt, "Varnolt", {"SyzygyPath value " + tablePath()});
        if (game.end.empty()) game.end = ready(stockfish, "Stockfish", {"Threads value 1", "Hash value 16"});
        if (!game.end.empty()) return game;
        Board board;
        board.inputFen(fen);
        const int winner = board.toMove;
        std::string moves;
        for (int ply = 0; ply < 400; ++ply) {
            std::array<Move, 256> legal;
            const int n = board.gen_allLegalMoves(legal.data(), 0);
            if (n == 0) {
                game.end = board.isInCheck() && board.toMove != winner ? "mate" : "stalemate or lost";
                return game;
            }
            if (board.movesFifty >= 100) return game.end = "fifty-move rule", game;
            EngineProcess& side = board.toMove == winner ? varnolt : stockfish;
            side.send("position fen " + fen + (moves.empty() ? "" : " moves" + moves));
            side.send("go movetime " + std::to_string(MOVETIME));
            const std::vector<std::string> lines = side.readUntilPrefix("bestmove", 20000);
            if (lines.empty() || lines.back().rfind("bestmove ", 0) != 0) return game.end = "no bestmove", game;
            const std::string text = lines.back().substr(9, lines.back().find(' ', 9) - 9);
            int move = 0;
            for (int i = 0; i < n; ++i)
                if (Move::inputNotation(legal[i].move) == text) move = legal[i].move;
            if (move == 0) return game.end = "illegal " + text, game;
            if (board.toMove == winner) ++game.moves;
            board.makeMove(move);
            game.longestFifty = std::max(game.longestFifty, board.movesFifty);
            moves += " " + text;
            game.line = moves;
        }
        return game.end = "unfinished", game;
    };
    std::vector<std::future<Game>> games;
    for (const char* fen : FENS) games.push_back(std::async(std::launch::async, play, std::string(fen)));
    for (std::future<Game>& f : games) {
        const Game g = f.get();
        SCOPED_TRACE(g.fen + " moves" + g.line);
        EXPECT_EQ(g.end, "mate");
        EXPECT_LT(g.longestFifty, 100);
        std::printf("%s: %s in %d moves, the fifty-move counter at most %d\n", g.fen.c_str(), g.end.c_str(), g.moves,
                    g.longestFifty);
    }
}

// UCI: the options, the loading message, the tbhits of the seldepth line and a search of a
// covered root with four threads, and a new path after Clear Hash between searches.
// A table cut short on disk after it was loaded (another program replacing the files, say) makes
// the library read past the file's end; the probe fails, the engine says once that the tables are
// off, answers the search with a legal move and keeps answering, and a new path is refused with
// the same words.
TEST(TablebasesProgramTest, TableCutShortWhileLoadedSwitchesTheTablesOff) {
    REQUIRE_SYZYGY_TABLES();
    TempDir dir;
    const fs::path tables = fs::path(dir.path) / "tables";
    fs::create_directories(tables);
    for (const char* name : {"KQvK.rtbw", "KQvK.rtbz"}) fs::copy_file(fs::path(tablePath()) / name, tables / name);
    EngineProcess engine(VARNOLT_BINARY, {}, dir.path);
    ASSERT_TRUE(engine.started());
    engine.readUntil([](const std::string& l) { return l == "uciok"; });
    engine.send("setoption name SyzygyPath value " + tables.string());
    engine.send("isready");
    EXPECT_EQ(engine.readUntil([](const std::string& l) { return l == "readyok"; }).front(),
              "info string Syzygy tablebases: 1 tables (1 with DTZ) of up to 3 pieces found in " + tables.string());
    for (const char* name : {"KQvK.rtbw", "KQvK.rtbz"}) fs::resize_file(tables / name, 0);

    const std::string OFF =
        "info string Syzygy tablebases: a damaged table failed while probing; the tables are off until Varnolt "
        "restarts";
    engine.send("position fen k7/8/8/8/8/8/8/4KQ2 w - - 0 1");
    engine.send("go depth 6");
    std::vector<std::string> lines = engine.readUntilPrefix("bestmove");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], OFF);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), OFF), 1);
    EXPECT_TRUE(std::regex_match(lines.back(), std::regex("bestmove [a-h][1-8][a-h][1-8]( ponder [a-h][1-8][a-h][1-8])?")))
        << lines.back();
    engine.send("go depth 4");
    lines = engine.readUntilPrefix("bestmove");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), OFF), 0);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("bestmove ", 0), 0u);
    engine.send("setoption name SyzygyPath value " + tablePath());
    engine.send("isready");
    EXPECT_EQ(engine.readUntil([](const std::string& l) { return l == "readyok"; }),
              (std::vector<std::string>{OFF, "readyok"}));
}

TEST(TablebasesProgramTest, OptionsAndSearch) {
    REQUIRE_SYZYGY_TABLES();
    TempDir dir;
    EngineProcess engine(VARNOLT_BINARY, {}, dir.path);
    ASSERT_TRUE(engine.started());
    engine.readUntil([](const std::string& l) { return l == "uciok"; });
    engine.send("setoption name SyzygyPath value " + tablePath());
    engine.send("isready");
    EXPECT_EQ(engine.readUntil([](const std::string& l) { return l == "readyok"; }),
              (std::vector<std::string>{
                  "info string Syzygy tablebases: 40 tables (40 with DTZ) of up to 5 pieces found in " + tablePath(),
                  "readyok"}));
    engine.send("setoption name Threads value 4");
    engine.send("position fen 3K4/3P1k2/8/8/8/8/r7/4R3 w - - 0 1");
    engine.send("go depth 8");
    std::vector<std::string> lines = engine.readUntilPrefix("bestmove");
    ASSERT_FALSE(lines.empty());
    bool tbhits = false;
    for (const std::string& l : lines) tbhits = tbhits || std::regex_search(l, std::regex(" tbhits [0-9]+$"));
    EXPECT_TRUE(tbhits);
    EXPECT_NE(lines[lines.size() - 2].find("info score cp 29991 depth 8"), std::string::npos) << lines[lines.size() - 2];
    // Won by the tables: the move kept the win (fathom's drawing and losing moves are e1e6,
    // e1e8, e1a1 and e1e2).
    for (const char* bad : {"bestmove e1e6", "bestmove e1e8", "bestmove e1a1", "bestmove e1e2"})
        EXPECT_NE(lines.back(), bad);
    engine.send("setoption name Clear Hash");
    engine.send("setoption name SyzygyPath value " + dir.path + "/none");
    engine.send("isready");
    lines = engine.readUntil([](const std::string& l) { return l == "readyok"; });
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "info string Syzygy tablebases: 0 tables (0 with DTZ) of up to 0 pieces found in " + dir.path +
                            "/none");
    engine.send("setoption name Threads value 1");
    engine.send("go depth 3");
    lines = engine.readUntilPrefix("bestmove");
    for (const std::string& l : lines) EXPECT_EQ(l.find("tbhits"), std::string::npos) << l;
    engine.send("setoption name SyzygyPath value <empty>");
    engine.send("setoption name SyzygyProbeDepth value 0");
    engine.send("isready");
    EXPECT_EQ(engine.readUntil([](const std::string& l) { return l == "readyok"; }),
              (std::vector<std::string>{"readyok"}));
    EXPECT_NE(engine.errorText().find("Failure when parsing set option: SyzygyProbeDepth must be between 1 and 100"),
              std::string::npos);
    engine.send("quit");
}

}  // namespace

// "varnolt tbverify FOLDER ..." and the console's "tbverify": a line for each table file and the
// total; the command line's exit status says whether every file is whole. No library needed.
TEST(TablebasesProgramTest, VerifyFromTheCommandLineAndTheConsole) {
    REQUIRE_SYZYGY_FILES();
    TempDir dir;
    const fs::path tables = fs::path(dir.path) / "tables";
    fs::create_directories(tables);
    for (const char* name : {"KQvK.rtbw", "KQvK.rtbz"}) fs::copy_file(fs::path(tablePath()) / name, tables / name);
    const auto run = [&](const std::vector<std::string>& args, const std::string& input) {
        EngineProcess program(VARNOLT_BINARY, args, dir.path);
        program.sendRaw(input);
        program.closeInput();
        const std::optional<int> status = program.waitExit(60000);
        return std::pair{status, program.pendingOutput()};
    };
    const std::string wdl = (tables / "KQvK.rtbw").string(), dtz = (tables / "KQvK.rtbz").string();
    EXPECT_EQ(run({"tbverify", tables.string()}, ""),
              std::pair(std::optional<int>(0), wdl + " ok\n" + dtz + " ok\n2 table files: 2 ok, 0 damaged\n"));
    // Without a folder: the working folder, which holds none.
    EXPECT_EQ(run({"tbverify"}, ""), std::pair(std::optional<int>(0), std::string("0 table files: 0 ok, 0 damaged\n")));
    fs::permissions(tables / "KQvK.rtbz", fs::perms::owner_write, fs::perm_options::add);
    {
        std::fstream f((tables / "KQvK.rtbz").string(), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(3000);
        f.put('\x5a');
    }
    EXPECT_EQ(run({"tbverify", tables.string(), "missing"}, ""),
              std::pair(std::optional<int>(1), wdl + " ok\n" + dtz + " damaged\nno folder missing\n" +
                                                   "2 table files: 1 ok, 1 damaged\n"));
    const auto [status, out] = run({"-console"}, "tbpath " + tables.string() + "\ntbverify\ntbverify missing\nquit\n");
    EXPECT_EQ(status, std::optional<int>(0));
    for (const std::string& line : {wdl + " ok\n", dtz + " damaged\n", std::string("2 table files: 1 ok, 1 damaged\n"),
                                    std::string("no folder missing\n0 table files: 0 ok, 0 damaged\n")})
        EXPECT_NE(out.find(line), std::string::npos) << line << out;
}

// Damage the structure check does not look at, in the data of a table: the first entry of KQvK's
// index table for black to move (at 90) names a block far past the file. The probe that prepares
// the table at loading meets it: the tables are off, said once, and the engine plays on; tbverify
// names the file.
TEST(TablebasesProgramTest, DamagedDataFailsAProbeAndSwitchesTheTablesOff) {
    REQUIRE_SYZYGY_TABLES();
    TempDir dir;
    const fs::path tables = fs::path(dir.path) / "tables";
    fs::create_directories(tables);
    for (const char* name : {"KQvK.rtbw", "KQvK.rtbz"}) fs::copy_file(fs::path(tablePath()) / name, tables / name);
    fs::permissions(tables / "KQvK.rtbw", fs::perms::owner_write, fs::perm_options::add);
    {
        std::fstream f((tables / "KQvK.rtbw").string(), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(90);
        f.write("\xff\xff\xff\x7f", 4);
    }
    int failures = 0;
    EXPECT_EQ(Tablebases::verify({tables}, failures).back(), "2 table files: 1 ok, 1 damaged");
    EngineProcess engine(VARNOLT_BINARY, {}, dir.path);
    ASSERT_TRUE(engine.started());
    engine.readUntil([](const std::string& l) { return l == "uciok"; });
    engine.send("setoption name SyzygyPath value " + tables.string());
    engine.send("isready");
    EXPECT_EQ(engine.readUntil([](const std::string& l) { return l == "readyok"; }),
              (std::vector<std::string>{
                  "info string Syzygy tablebases: a damaged table failed while probing; the tables are off until "
                  "Varnolt restarts",
                  "info string Syzygy tablebases: 0 tables (0 with DTZ) of up to 0 pieces found in " + tables.string(),
                  "readyok"}));
    engine.send("position fen 8/8/8/3k4/8/8/8/4KQ2 b - - 0 1");
    engine.send("go depth 4");
    const std::vector<std::string> lines = engine.readUntilPrefix("bestmove");
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(std::regex_match(lines.back(), std::regex("bestmove [a-h][1-8][a-h][1-8]( ponder [a-h][1-8][a-h][1-8])?")))
        << lines.back();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("damaged") != std::string::npos; }), 0);
}
