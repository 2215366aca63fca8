// Scripted UCI sessions against the built binary for analysis: several lines (MultiPV), emptying
// the tables (Clear Hash), the figures hosts show (seldepth, hashfull, nps, the root move), the
// ponder move and what the book tells the user.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "EngineProcess.h"
#include "SessionLines.h"
#include "PolyglotRecord.h"
#include "board/Board.h"
#include "def/Text.h"
#include "main/Uci.h"

namespace {

const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// The fields of an iteration line: "info score cp 25 depth 7 multipv 2 nodes ... pv e2e4 ...".
struct Iteration {
    int score = 0;
    int depth = -1;
    int multipv = 0;
    std::int64_t nodes = 0;
    std::int64_t nps = 0;
    std::int64_t time = 0;
    std::vector<std::string> pv;
};

std::optional<Iteration> parseIteration(const std::string& line) {
    static const std::regex LINE(
        R"(^info score (cp|mate) (-?[0-9]+) depth ([0-9]+)( multipv ([0-9]+))? nodes ([0-9]+) nps ([0-9]+) time ([0-9]+) pv (.*) $)");
    std::smatch m;
    if (!std::regex_match(line, m, LINE)) return std::nullopt;
    Iteration it;
    it.score = std::stoi(m[2]);
    if (m[1] == "mate") {
        it.score = it.score > 0 ? 100000 - it.score : -100000 - it.score;
    }
    it.depth = std::stoi(m[3]);
    it.multipv = m[5].matched ? std::stoi(m[5]) : 0;
    it.nodes = std::stoll(m[6]);
    it.nps = std::stoll(m[7]);
    it.time = std::stoll(m[8]);
    it.pv = Text::split(m[9]);
    return it;
}

class Session {
public:
    Session() {
        engine = std::make_unique<EngineProcess>(VARNOLT_BINARY, std::vector<std::string>{}, dir.path);
        engine->readUntil([](const std::string& l) { return l == "uciok"; });
    }
    explicit Session(const std::string& bookData) {
        std::ofstream(std::filesystem::path(dir.path) / "performance.bin", std::ios::binary) << bookData;
        engine = std::make_unique<EngineProcess>(VARNOLT_BINARY, std::vector<std::string>{}, dir.path);
        engine->readUntil([](const std::string& l) { return l == "uciok"; });
    }

    std::vector<std::string> go(const std::string& line, int timeoutMs = 60000) {
        engine->send(line);
        std::vector<std::string> lines = engine->readUntil(isBestmove, timeoutMs);
        EXPECT_TRUE(isBestmove(last(lines))) << line << ": " << last(lines);
        return lines;
    }

    void quit() {
        engine->send("quit");
        EXPECT_EQ(engine->waitExit(), std::optional<int>(0));
    }

    TempDir dir;
    std::unique_ptr<EngineProcess> engine;
};

std::vector<Iteration> iterations(const std::vector<std::string>& lines) {
    std::vector<Iteration> out;
    for (const std::string& l : lines)
        if (std::optional<Iteration> it = parseIteration(l)) out.push_back(*it);
    return out;
}

// The lines of each completed depth, in the order printed.
std::map<int, std::vector<Iteration>> byDepth(const std::vector<std::string>& lines) {
    std::map<int, std::vector<Iteration>> out;
    for (const Iteration& it : iterations(lines)) out[it.depth].push_back(it);
    return out;
}

std::string bestmoveOf(const std::vector<std::string>& lines) {
    const std::vector<std::string> words = Text::split(last(lines));
    return words.size() > 1 ? words[1] : "";
}

std::vector<std::string> stripTimes(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    static const std::regex TIMES(" nps [0-9]+ time [0-9]+");
    // The root-move lines come by the clock, after a second of a slow run.
    for (const std::string& l : lines)
        if (l.find(" currmove ") == std::string::npos) out.push_back(std::regex_replace(l, TIMES, ""));
    return out;
}

}  // namespace

TEST(AnalysisProgramTest, MultiPvThreeLines) {
    Session s;
    s.engine->send("setoption name MultiPV value 3");
    s.engine->send("position startpos");
    const std::vector<std::string> lines = s.go("go depth 8");
    const auto depths = byDepth(lines);
    ASSERT_EQ(depths.size(), 8u);
    for (const auto& [depth, its] : depths) {
        SCOPED_TRACE(depth);
        ASSERT_EQ(its.size(), 3u);
        std::set<std::string> firsts;
        for (std::size_t i = 0; i < its.size(); ++i) {
            EXPECT_EQ(its[i].multipv, static_cast<int>(i) + 1);
            ASSERT_FALSE(its[i].pv.empty());
            firsts.insert(its[i].pv[0]);
            if (i > 0) {
                EXPECT_LE(its[i].score, its[i - 1].score);
            }
        }
        EXPECT_EQ(firsts.size(), 3u);
    }
    // The answer is the first move of the best line.
    EXPECT_EQ(bestmoveOf(lines), depths.at(8)[0].pv[0]);
    s.quit();
}

TEST(AnalysisProgramTest, MultiPvBeyondTheLegalMoves) {
    Session s;
    const std::string fen = "7k/8/8/8/8/8/6PP/7K w - - 0 1";  // king and two pawns: five moves
    Board board;
    board.inputFen(fen);
    std::array<Move, 256> moves;
    const int count = board.gen_allLegalMoves(moves.data(), 0);
    s.engine->send("setoption name MultiPV value 32");
    s.engine->send("position fen " + fen);
    const auto depths = byDepth(s.go("go depth 4"));
    ASSERT_EQ(depths.size(), 4u);
    for (const auto& [depth, its] : depths) {
        std::set<std::string> firsts;
        for (const Iteration& it : its) firsts.insert(it.pv.at(0));
        EXPECT_EQ(static_cast<int>(firsts.size()), count) << depth;
    }
    s.quit();
}

TEST(AnalysisProgramTest, MultiPvWithSearchMoves) {
    Session s;
    s.engine->send("setoption name MultiPV value 3");
    s.engine->send("position startpos");
    const std::vector<std::string> lines = s.go("go depth 5 searchmoves a2a3 h2h4");
    for (const auto& [depth, its] : byDepth(lines)) {
        ASSERT_EQ(its.size(), 2u) << depth;
        for (const Iteration& it : its) EXPECT_TRUE(it.pv.at(0) == "a2a3" || it.pv.at(0) == "h2h4") << it.pv[0];
    }
    const std::string best = bestmoveOf(lines);
    EXPECT_TRUE(best == "a2a3" || best == "h2h4") << best;
    // Pondering and infinite searches report the lines as well, until "stop".
    s.engine->send("position startpos moves e2e4");
    s.engine->send("go infinite");
    const std::vector<std::string> seen = s.engine->readUntil([](const std::string& l) {
        const std::optional<Iteration> it = parseIteration(l);
        return it && it->depth == 4 && it->multipv == 3;
    });
    ASSERT_TRUE(parseIteration(last(seen)).has_value()) << last(seen);
    s.engine->send("stop");
    EXPECT_TRUE(isBestmove(last(s.engine->readUntil(isBestmove))));
    s.quit();
}

// After Clear Hash a search is the one a fresh program makes.
TEST(AnalysisProgramTest, ClearHashIsAFreshStart) {
    const std::string position = "position fen r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";
    Session used;
    used.engine->send("position startpos moves e2e4 e7e5");
    used.go("go depth 7");
    used.engine->send("setoption name Clear Hash");
    used.engine->send(position);
    const std::vector<std::string> after = used.go("go depth 7");
    used.quit();

    Session fresh;
    fresh.engine->send(position);
    const std::vector<std::string> first = fresh.go("go depth 7");
    fresh.quit();
    EXPECT_EQ(stripTimes(after), stripTimes(first));
}

TEST(AnalysisProgramTest, FiguresHostsRead) {
    Session s;
    s.engine->send("position startpos");
    const std::vector<std::string> lines = s.go("go depth 9");
    static const std::regex EXTRAS(R"(^info depth ([0-9]+) seldepth ([0-9]+) hashfull ([0-9]+)$)");
    int extras = 0;
    for (const std::string& l : lines) {
        std::smatch m;
        if (std::regex_match(l, m, EXTRAS)) {
            ++extras;
            EXPECT_GE(std::stoi(m[2]), std::stoi(m[1])) << l;
            EXPECT_GE(std::stoi(m[3]), 0);
            EXPECT_LE(std::stoi(m[3]), 1000);
        }
        // The rate is the nodes over the time taken, also under a second.
        if (const std::optional<Iteration> it = parseIteration(l); it && it->time >= 20) {
            const double rate = static_cast<double>(it->nodes) * 1000.0 / static_cast<double>(it->time);
            EXPECT_GE(static_cast<double>(it->nps), 0.5 * rate) << l;
            EXPECT_LE(static_cast<double>(it->nps), 2.0 * rate) << l;
        }
    }
    EXPECT_EQ(extras, 9);
    s.quit();
}

// A search of more than a second names the root move it is on: a few times a second at most in
// the form with the depth, and on every root move in the second half of a long budget.
TEST(AnalysisProgramTest, RootMoveLinesOnALongSearch) {
    Session s;
    s.engine->send("position fen r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
    const auto begin = std::chrono::steady_clock::now();
    s.engine->send("go movetime 3000");
    static const std::regex CURRMOVE(R"(^info (depth [0-9]+ )?currmove [a-h][1-8][a-h][1-8][qrbn]? currmovenumber [0-9]+$)");
    std::vector<std::int64_t> all;
    std::vector<std::int64_t> withDepth;
    while (true) {
        const std::optional<std::string> line = s.engine->readLine(10000);
        ASSERT_TRUE(line.has_value());
        std::smatch m;
        if (std::regex_match(*line, m, CURRMOVE)) {
            const std::int64_t t =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
            all.push_back(t);
            if (m[1].matched) withDepth.push_back(t);
        }
        if (isBestmove(*line)) break;
    }
    ASSERT_GE(all.size(), 2u);
    EXPECT_GE(all.front(), 900);
    // Two seconds of them.
    EXPECT_LE(withDepth.size(), 10u);
    for (std::size_t i = 1; i < withDepth.size(); ++i) EXPECT_GE(withDepth[i] - withDepth[i - 1], 200);
    s.quit();
}

// With Ponder on, every searched answer carries a legal reply, also when the line the table gives
// back has one move: a depth-1 search stores no reply for the child.
TEST(AnalysisProgramTest, PonderMoveOnShortLines) {
    const char* const positions[] = {
        START_FEN,
        "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
        "4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1",
        "8/8/8/8/8/5k2/8/4K2R w K - 0 1",
        "6k1/5ppp/8/8/8/8/8/R5K1 b - - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    };
    Session s;
    s.engine->send("setoption name Ponder value true");
    for (const char* fen : positions) {
        for (const char* go : {"go depth 1", "go depth 2", "go movetime 30"}) {
            SCOPED_TRACE(std::string(fen) + " " + go);
            s.engine->send(std::string("position fen ") + fen);
            const std::vector<std::string> words = Text::split(last(s.go(go)));
            ASSERT_EQ(words.size(), 4u) << last(s.go(go));
            Board board;
            board.inputFen(fen);
            const int move = Uci::receiveMove(words[1], board);
            ASSERT_NE(move, 0);
            board.makeMove(move);
            EXPECT_NE(Uci::receiveMove(words[3], board), 0) << words[3];
        }
    }
    s.quit();
}

TEST(AnalysisProgramTest, BookMoveIsNamedWithItsWeight) {
    std::string data;
    appendRecord(data, START_POLYGLOT_KEY, BOOK_E2E4, 30);
    appendRecord(data, START_POLYGLOT_KEY, BOOK_D2D4, 10);
    Session s(data);
    s.engine->send("go wtime 60000 btime 60000");
    const std::optional<std::string> note = s.engine->readLine();
    ASSERT_TRUE(note.has_value());
    EXPECT_TRUE(*note == "info string book move e2e4 weight 30 of 40" || *note == "info string book move d2d4 weight 10 of 40")
        << *note;
    const std::optional<std::string> answer = s.engine->readLine();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, "bestmove " + note->substr(22, 4));
    s.quit();
}

// A "performance.bin" that is no book is said to be none, once per game, and not used.
TEST(AnalysisProgramTest, JunkBookIsReportedAndNotUsed) {
    struct Case {
        const char* name;
        std::string data;
        const char* reason;
    };
    std::string unsorted;
    appendRecord(unsorted, START_POLYGLOT_KEY, BOOK_E2E4, 1);
    appendRecord(unsorted, 0x1000, BOOK_E2E4, 1);
    std::string junk;
    appendRecord(junk, START_POLYGLOT_KEY, BOOK_E2E4, 1);
    junk += std::string(41, 'x');  // 57 bytes in all
    const Case cases[] = {{"57 bytes", junk, "not a multiple of 16"}, {"unsorted", unsorted, "not sorted"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s(c.data);
        s.engine->send("position startpos");
        std::vector<std::string> lines = s.go("go depth 2");
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0].rfind("info string performance.bin is not a Polyglot book and is not used: ", 0), 0u)
            << lines[0];
        EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];
        EXPECT_GT(iterations(lines).size(), 0u);  // searched, not taken from the file
        // Not again in the same game; again in the next one.
        s.engine->send("position startpos moves e2e4");
        lines = s.go("go depth 2");
        for (const std::string& l : lines) EXPECT_EQ(l.rfind("info string", 0), std::string::npos) << l;
        s.engine->send("ucinewgame");
        s.engine->send("position startpos");
        lines = s.go("go depth 2");
        EXPECT_EQ(lines[0].rfind("info string performance.bin", 0), 0u) << lines[0];
        EXPECT_NE(s.engine->errorText().find("performance.bin is not a Polyglot book"), std::string::npos);
        s.quit();
    }
}
