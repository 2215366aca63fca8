// The weaker levels: their choice among the root lines (in process) and whole sessions against
// the built binary.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <chrono>
#include <thread>
#include <string>
#include <vector>

#include "EngineProcess.h"
#include "board/Board.h"
#include "def/Text.h"
#include "main/Strength.h"
#include "main/Uci.h"

namespace {

LineEval lineOf(int move, int eval) {
    LineEval l;
    l.line[0] = move;
    l.eval = eval;
    return l;
}

}  // namespace

TEST(StrengthTest, LowerLevelsSearchLessAndChooseWider) {
    for (int elo = Strength::ELO_MIN; elo < Strength::ELO_MAX; elo += 100) {
        SCOPED_TRACE(elo);
        EXPECT_LT(Strength::nodesFor(elo), Strength::nodesFor(elo + 100));
        EXPECT_GE(Strength::marginFor(elo), Strength::marginFor(elo + 100));
        EXPECT_GE(Strength::temperatureFor(elo), Strength::temperatureFor(elo + 100));
    }
    EXPECT_GT(Strength::marginFor(Strength::ELO_MIN), Strength::marginFor(Strength::ELO_MAX));
    // A queen is never left to trail within the margin, at any level.
    EXPECT_LT(Strength::marginFor(Strength::ELO_MIN), 800);
}

TEST(StrengthTest, ChoiceStaysWithinTheMarginAndTakesMates) {
    Strength s;
    s.setElo(Strength::ELO_MIN);
    s.setSeed(12345);
    const int margin = Strength::marginFor(Strength::ELO_MIN);
    const LineEval lines[] = {lineOf(11, 50), lineOf(12, 40), lineOf(13, 50 - margin), lineOf(14, 50 - margin - 1)};
    std::map<int, int> chosen;
    for (int i = 0; i < 2000; ++i) ++chosen[s.chooseLine(lines, 4)];
    EXPECT_EQ(chosen.count(3), 0u);  // behind by more than the margin
    EXPECT_GT(chosen[0], chosen[1]);
    EXPECT_GT(chosen[1], chosen[2]);
    EXPECT_GT(chosen[2], 0);
    // A mate is always played; a single line too.
    const LineEval mate[] = {lineOf(21, 31998), lineOf(22, 31990), lineOf(23, 31900)};
    for (int i = 0; i < 200; ++i) EXPECT_EQ(s.chooseLine(mate, 3), 0);
    EXPECT_EQ(s.chooseLine(lines, 1), 0);
}

TEST(StrengthTest, FixedSeedRepeatsTheChoices) {
    const LineEval lines[] = {lineOf(11, 10), lineOf(12, 5), lineOf(13, 0), lineOf(14, -5)};
    std::vector<int> runs[2];
    for (std::vector<int>& run : runs) {
        Strength s;
        s.setElo(1100);
        s.setSeed(99);
        for (int i = 0; i < 50; ++i) run.push_back(s.chooseLine(lines, 4));
    }
    EXPECT_EQ(runs[0], runs[1]);
}

// Skill Level 0 to 19 are the levels from the lowest to the highest, evenly spread; 20 is full
// strength, and UCI_LimitStrength puts UCI_Elo before any Skill Level.
TEST(StrengthTest, SkillLevelsSpreadOverTheLevels) {
    const std::pair<int, int> known[] = {{0, 1000}, {1, 1047}, {5, 1237}, {10, 1474}, {18, 1853}, {19, 1900}};
    for (const auto& [skill, elo] : known) EXPECT_EQ(Strength::eloForSkill(skill), elo) << skill;
    for (int skill = Strength::SKILL_MIN + 1; skill < Strength::SKILL_MAX; ++skill)
        EXPECT_GT(Strength::eloForSkill(skill), Strength::eloForSkill(skill - 1)) << skill;
    Strength s;
    EXPECT_FALSE(s.weakened());
    s.setSkill(19);
    EXPECT_TRUE(s.weakened());
    EXPECT_EQ(s.levelElo(), Strength::ELO_MAX);
    s.limited = true;
    s.setElo(1100);
    EXPECT_EQ(s.levelElo(), 1100);
    s.limited = false;
    s.setSkill(Strength::SKILL_MAX);
    EXPECT_FALSE(s.weakened());
    for (const int skill : {-1, 21}) EXPECT_THROW(s.setSkill(skill), std::invalid_argument);
    EXPECT_EQ(s.skill, Strength::SKILL_MAX);
}

TEST(StrengthTest, LevelsOutsideTheRangeAreRefused) {
    Strength s;
    for (const int elo : {Strength::ELO_MIN - 1, Strength::ELO_MAX + 1, 0, -5}) EXPECT_THROW(s.setElo(elo), std::invalid_argument);
    EXPECT_EQ(s.elo, Strength::ELO_DEFAULT);
    s.setElo(Strength::ELO_MIN);
    EXPECT_EQ(s.elo, Strength::ELO_MIN);
}

// ---------------------------------------------------------------------------------------------
// Sessions against the binary.

namespace {

class LevelSession {
public:
    LevelSession() {
        engine = std::make_unique<EngineProcess>(VARNOLT_BINARY, std::vector<std::string>{}, dir.path);
        engine->readUntil([](const std::string& l) { return l == "uciok"; });
    }

    // The move a level plays in a position. No clock: the level's own node budget ends the search,
    // so the move does not depend on the machine's speed or load.
    std::string move(const std::string& fen, int elo, int seed) {
        engine->send("setoption name UCI_LimitStrength value true");
        engine->send("setoption name UCI_Elo value " + std::to_string(elo));
        engine->send("setoption name Skill Seed value " + std::to_string(seed));
        engine->send("ucinewgame");
        engine->send("position fen " + fen);
        engine->send("go nodes 1000000000");
        const std::vector<std::string> lines =
            engine->readUntil([](const std::string& l) { return l.rfind("bestmove ", 0) == 0; });
        const std::vector<std::string> words = Text::split(lines.empty() ? "" : lines.back());
        EXPECT_GE(words.size(), 2u);
        return words.size() >= 2 ? words[1] : "";
    }

    void quit() {
        engine->send("quit");
        EXPECT_EQ(engine->waitExit(), std::optional<int>(0));
    }

    TempDir dir;
    std::unique_ptr<EngineProcess> engine;
};

bool legal(const std::string& move, const std::string& fen) {
    Board board;
    board.inputFen(fen);
    return Uci::receiveMove(move, board) != 0;
}

}  // namespace

TEST(StrengthTest, SeededLevelMovesAreLegalAndRepeatable) {
    const char* const positions[] = {
        "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
        "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "4k3/8/8/3q4/4P3/8/8/4K3 b - - 0 1",
    };
    LevelSession s;
    for (const char* fen : positions) {
        for (const int elo : {Strength::ELO_MIN, 1500, Strength::ELO_MAX}) {
            SCOPED_TRACE(std::string(fen) + " at " + std::to_string(elo));
            const std::string first = s.move(fen, elo, 7);
            EXPECT_TRUE(legal(first, fen)) << first;
            EXPECT_EQ(s.move(fen, elo, 7), first);
        }
    }
    s.quit();
}

// The lowest level still mates in one, and does not give its queen for a pawn.
TEST(StrengthTest, LowestLevelTakesTheMateAndKeepsItsQueen) {
    LevelSession s;
    for (int seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        EXPECT_EQ(s.move("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", Strength::ELO_MIN, seed), "a1a8");
        // Qxd5 exd5: the queen for a pawn.
        EXPECT_NE(s.move("4k3/8/4p3/3p4/8/8/5PPP/3QK3 w - - 0 1", Strength::ELO_MIN, seed), "d1d5");
    }
    s.quit();
}

TEST(StrengthTest, OptionsOutsideTheRangeAreReported) {
    LevelSession s;
    for (const char* line : {"setoption name UCI_Elo value 999", "setoption name UCI_Elo value 1901",
                             "setoption name UCI_Elo value strong", "setoption name Skill Seed value -3"}) {
        SCOPED_TRACE(line);
        s.engine->send(line);
        s.engine->send("isready");
        s.engine->readUntil([](const std::string& l) { return l == "readyok"; });
        const std::string err = s.engine->errorText(200);
        EXPECT_NE(err.rfind("Failure when parsing set option: "), std::string::npos) << err;
    }
    EXPECT_NE(s.engine->errorText(0).find("UCI_Elo must be between 1000 and 1900"), std::string::npos);
    s.quit();
}

// A level answers about when a search of the same clock would, not at once.
TEST(StrengthTest, LevelTakesItsTimeOnTheClock) {
    LevelSession s;
    s.engine->send("setoption name UCI_LimitStrength value true");
    s.engine->send("setoption name UCI_Elo value 1000");
    s.engine->send("position startpos");
    s.engine->send("isready");
    s.engine->readUntil([](const std::string& l) { return l == "readyok"; });
    const auto begin = std::chrono::steady_clock::now();
    s.engine->send("go wtime 8000 btime 8000");  // a budget of 200 ms
    const std::vector<std::string> lines =
        s.engine->readUntil([](const std::string& l) { return l.rfind("bestmove ", 0) == 0; });
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
    EXPECT_GE(took, 140);
    EXPECT_LT(took, 400);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(legal(Text::split(lines.back()).at(1), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
    // "stop" ends the wait at once.
    s.engine->send("go wtime 600000 btime 600000");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto stopAt = std::chrono::steady_clock::now();
    s.engine->send("stop");
    s.engine->readUntil([](const std::string& l) { return l.rfind("bestmove ", 0) == 0; });
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - stopAt).count(),
              300);
    s.quit();
}
