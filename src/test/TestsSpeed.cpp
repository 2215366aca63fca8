#include <array>
#include <cstdint>
#include <iostream>

#include "board/Board.h"
#include "engine/Engine.h"
#include "engine/TimeControl.h"
#include "transtable/Tables.h"
#include "test/Perft.h"
#include "test/Tests.h"

namespace {

// Searches every position of a suite to a fixed depth from cold tables, timing the whole run;
// returns the nodes of all the searches together.
template <std::size_t N>
std::int64_t runSuite(Engine& engine, const std::array<const char*, N>& suite, int count, int depth) {
    Board board;
    const std::int64_t start = TimeControl::now();
    Tables& tables = engine.tables();
    std::int64_t nodes = 0;
    for (int i = 0; i < count; ++i) {
        std::cout << "Position " << (i + 1) << "/" << count << " Time: " << Perft::convertMillis(TimeControl::now() - start)
                  << std::endl;
        tables.transposition().clear();
        tables.pawn().clear();
        tables.evaluation().clear();
        board.inputFen(suite[i]);
        engine.search(board, depth, 0, 0, 0, false);
        nodes += engine.nodes();
    }
    std::cout << "Time: " << Perft::convertMillis(TimeControl::now() - start) << std::endl;
    return nodes;
}

#define SUITE_MIDDLE_GAME(fen) fen,
#define SUITE_ENDGAME(fen)
constexpr const char* MIDDLE_GAME_SUITE[] = {
#include "test/SpeedSuite.inc"
};
#undef SUITE_MIDDLE_GAME
#undef SUITE_ENDGAME

#define SUITE_MIDDLE_GAME(fen)
#define SUITE_ENDGAME(fen) fen,
constexpr const char* ENDGAME_SUITE[] = {
#include "test/SpeedSuite.inc"
};
#undef SUITE_MIDDLE_GAME
#undef SUITE_ENDGAME

}  // namespace

// A suite of another length than the declared one does not compile.
const std::array<const char*, 50> Tests::positions = std::to_array(MIDDLE_GAME_SUITE);
const std::array<const char*, 46> Tests::endingPos = std::to_array(ENDGAME_SUITE);

// The node total is dropped here; the progress lines and the closing time are the whole result.
void Tests::speedTest(Engine& engine, int depth) { runSuite(engine, positions, positionsCount, depth); }

void Tests::speedTestEnding(Engine& engine, int depth) { runSuite(engine, endingPos, endingPosCount, depth); }

void Tests::bench(Engine& engine, int depth) {
    const std::int64_t start = TimeControl::now();
    const std::int64_t nodes = runSuite(engine, positions, positionsCount, depth);
    const std::int64_t elapsed = TimeControl::now() - start;
    // A run shorter than a millisecond counts as one.
    const std::int64_t nps = nodes * 1000 / (elapsed > 0 ? elapsed : 1);
    std::cout << nodes << " nodes " << nps << " nps" << std::endl;
}
