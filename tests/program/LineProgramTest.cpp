// Scripted UCI sessions against the built binary for the line each iteration shows: it is the
// line the search found, legal move by move from the position, also when the transposition table
// is too small to keep it.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "EngineProcess.h"
#include "SessionLines.h"
#include "board/Board.h"
#include "def/Text.h"
#include "main/Uci.h"

namespace {

const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// The depth and the moves of an iteration line: "info score cp 25 depth 7 ... pv e2e4 e7e5 ".
struct Shown {
    int depth = 0;
    std::vector<std::string> pv;
};

std::optional<Shown> parseShown(const std::string& line) {
    static const std::regex LINE(R"(^info score (cp|mate) -?[0-9]+ depth ([0-9]+) .* pv (.*) $)");
    std::smatch m;
    if (!std::regex_match(line, m, LINE)) return std::nullopt;
    return Shown{std::stoi(m[2]), Text::split(m[3])};
}

// How many moves of `pv` are legal one after the other from `fen`: all of them for a sound line.
std::size_t legalPrefix(const std::string& fen, const std::vector<std::string>& pv) {
    Board board;
    board.inputFen(fen);
    std::size_t played = 0;
    while (played < pv.size()) {
        const int move = Uci::receiveMove(pv[played], board);
        if (move == 0) break;
        board.makeMove(move);
        ++played;
    }
    return played;
}

struct Case {
    const char* name;
    const char* fen;
    std::vector<std::string> options;  // "Name value V"
    const char* go;
    // The shortest line the deepest iteration may show.
    std::size_t minDeepest;
};

}  // namespace

// Every line printed is legal from the position, in one-line, several-line and threaded searches;
// with a table of one megabyte the deepest line still runs on beyond what the table kept.
TEST(LineProgramTest, EveryLineIsLegalAndATinyTableKeepsTheSearchedLine) {
    const std::vector<Case> cases = {
        {"tiny table, start", START_FEN, {"Hash value 1"}, "go depth 11", 6},
        {"tiny table, middle game", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
         {"Hash value 1"}, "go depth 8", 4},
        {"tiny table, rook ending", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", {"Hash value 1"}, "go depth 12", 4},
        {"default table", "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4", {}, "go depth 9", 2},
        {"several lines", START_FEN, {"Hash value 1", "MultiPV value 3"}, "go depth 8", 2},
        {"threads", "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
         {"Hash value 1", "Threads value 3"}, "go depth 10", 2},
        {"mate found", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", {"Hash value 1"}, "go depth 6", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        EngineProcess engine(VARNOLT_BINARY, {}, dir.path);
        ASSERT_TRUE(engine.started());
        engine.readUntil([](const std::string& l) { return l == "uciok"; });
        for (const std::string& option : c.options) engine.send("setoption name " + option);
        engine.send(std::string("position fen ") + c.fen);
        engine.send(c.go);
        const std::vector<std::string> lines = engine.readUntil(isBestmove, 120000);
        ASSERT_TRUE(isBestmove(last(lines))) << last(lines);

        std::optional<Shown> deepest;
        for (const std::string& l : lines) {
            const std::optional<Shown> shown = parseShown(l);
            if (!shown) continue;
            ASSERT_FALSE(shown->pv.empty()) << l;
            EXPECT_EQ(legalPrefix(c.fen, shown->pv), shown->pv.size()) << l;
            // Of several lines at a depth, the first is the best.
            if (!deepest || shown->depth > deepest->depth) deepest = shown;
        }
        ASSERT_TRUE(deepest.has_value());
        EXPECT_GE(deepest->pv.size(), c.minDeepest) << "depth " << deepest->depth;
        // The answer is the first move of the deepest best line.
        const std::vector<std::string> words = Text::split(last(lines));
        ASSERT_GE(words.size(), 2u);
        EXPECT_EQ(words[1], deepest->pv[0]);
        engine.send("quit");
        EXPECT_EQ(engine.waitExit(), std::optional<int>(0));
    }
}
