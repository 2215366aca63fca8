#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "board/Board.h"
#include "board/Move.h"
#include "board/See.h"
#include "def/Definitions.h"
#include "engine/MoveOrder.h"
#include "engine/MovePicker.h"
#include "test/Tests.h"

namespace {

struct Picked {
    int move;
    bool quiet;
};

// What a node's picker hands out, to the end, and the moves it asked to fetch ahead.
struct PickerRun {
    std::vector<Picked> picked;
    std::vector<int> fetched;
};

PickerRun pickAll(Board& board, int hashMove, const MoveOrder::KillerMoves& killers, const MoveOrder::History& history,
            int ply = 3) {
    static std::array<Move, 256> row;
    static See exchange;
    row.fill(Move{});
    PickerRun run;
    MovePicker picker(board, row.data(), hashMove, killers, history, exchange, ply);
    const auto fetch = [&](int m) { run.fetched.push_back(m); };
    for (int m = picker.next(fetch); m != 0; m = picker.next(fetch)) run.picked.push_back({m, picker.quiet()});
    EXPECT_EQ(picker.next(fetch), 0) << "a used-up picker stays used up";
    return run;
}

std::vector<int> generated(Board& board, bool captures) {
    std::array<Move, 256> moves;
    const int n = captures ? board.gen_caps(moves.data(), 0) : board.gen_noncaps(moves.data(), 0);
    std::vector<int> out;
    for (int i = 0; i < n; ++i) out.push_back(moves[i].move);
    return out;
}

bool isCapture(int move) { return Move::capture(move) != 0; }

int moveNamed(Board& board, const std::string& text) {
    for (int m : generated(board, true))
        if (Move::inputNotation(m) == text) return m;
    for (int m : generated(board, false))
        if (Move::inputNotation(m) == text) return m;
    return 0;
}

}  // namespace

// Over the suite positions, with a hash move, killers and history taken from the position itself:
// every generated move comes exactly once, the hash move first, then the captures that do not
// lose material best exchange first, the killers, the quiet moves by falling history ratio (the
// only ones marked quiet), and the losing captures last, best first.
TEST(MovePickerTest, EveryMoveOnceInTheStagedOrder) {
    See see;
    for (int p = 0; p < Tests::positionsCount; ++p) {
        SCOPED_TRACE(Tests::positions[p]);
        Board board;
        board.inputFen(Tests::positions[p]);
        const std::vector<int> caps = generated(board, true);
        const std::vector<int> quiets = generated(board, false);
        if (quiets.size() < 4) continue;
        for (const int variant : {0, 1, 2}) {
            SCOPED_TRACE(variant);
            // The hash move: none, a quiet move, or a capture when there is one.
            const int hashMove = variant == 0 ? 0 : variant == 2 && !caps.empty() ? caps.back() : quiets[1];
            MoveOrder::KillerMoves killers;
            killers.clear();
            killers.addKiller(3, quiets[2]);
            killers.addKiller(3, quiets[3]);
            MoveOrder::History history;
            for (std::size_t i = 0; i < quiets.size(); ++i) {
                MoveOrder::History::Count& c = history.of(Move::fromIndex(quiets[i]), Move::toIndex(quiets[i]));
                c.tries = 10 + static_cast<int>(i % 5);
                c.cuts = static_cast<int>(i % 7);
            }
            const PickerRun run = pickAll(board, hashMove, killers, history);

            std::vector<int> expected = caps;
            expected.insert(expected.end(), quiets.begin(), quiets.end());
            std::vector<int> got;
            for (const Picked& x : run.picked) got.push_back(x.move);
            std::sort(expected.begin(), expected.end());
            std::vector<int> sortedGot = got;
            std::sort(sortedGot.begin(), sortedGot.end());
            ASSERT_EQ(sortedGot, expected);

            std::size_t i = 0;
            if (hashMove != 0) {
                ASSERT_EQ(got[i], hashMove);
                EXPECT_FALSE(run.picked[i].quiet);
                ++i;
            }
            int last = 1 << 30;
            for (; i < got.size() && isCapture(got[i]) && see.see(board, got[i]) >= 0; ++i) {
                EXPECT_LE(see.see(board, got[i]), last);
                last = see.see(board, got[i]);
                EXPECT_FALSE(run.picked[i].quiet);
            }
            for (const int killer : {quiets[3], quiets[2]}) {
                if (killer == hashMove) continue;
                ASSERT_LT(i, got.size());
                EXPECT_EQ(got[i], killer);
                EXPECT_FALSE(run.picked[i].quiet);
                ++i;
            }
            last = 1 << 30;
            for (; i < got.size() && !isCapture(got[i]); ++i) {
                EXPECT_TRUE(run.picked[i].quiet);
                EXPECT_LE(history.ratio(got[i]), last);
                last = history.ratio(got[i]);
            }
            last = 1 << 30;
            for (; i < got.size(); ++i) {
                ASSERT_TRUE(isCapture(got[i])) << Move::inputNotation(got[i]);
                EXPECT_LT(see.see(board, got[i]), 0);
                EXPECT_LE(see.see(board, got[i]), last);
                last = see.see(board, got[i]);
                EXPECT_FALSE(run.picked[i].quiet);
            }
            // Whatever is fetched ahead is a move of the node.
            for (const int m : run.fetched) EXPECT_NE(std::find(got.begin(), got.end(), m), got.end());
        }
    }
}

// The killers: one equal to the hash move, one not possible here, and an empty slot are left out;
// a killer that is appended is not tried again among the quiet moves; killers of another ply do
// not count.
TEST(MovePickerTest, KillersAreTriedOnceAndOnlyWhenPossible) {
    Board board;
    board.inputFen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    const int castle = moveNamed(board, "e1g1");
    const int push = moveNamed(board, "a2a3");
    const int knight = moveNamed(board, "c3b1");
    ASSERT_NE(castle * push * knight, 0);
    // A push of a pawn that is not there: h4 is empty.
    const int impossible = Move::createMove(Definitions::W_PAWN, 0x37, 0x47, Definitions::EMPTY_SQUARE, 0, 0);
    struct Case {
        const char* name;
        int hashMove;
        int primary;
        int secondary;
        int killerPly;
        std::vector<int> killersTried;
    };
    const std::vector<Case> cases = {
        {"both tried", 0, castle, push, 3, {castle, push}},
        {"the hash move is no killer", push, castle, push, 3, {castle}},
        {"an impossible killer is left out", 0, impossible, knight, 3, {knight}},
        {"an empty slot", 0, castle, 0, 3, {castle}},
        {"another ply's killers", 0, castle, push, 4, {}},
    };
    MoveOrder::History history;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MoveOrder::KillerMoves killers;
        killers.clear();
        killers.secondaryKillerss[c.killerPly] = c.secondary;
        killers.primaryKillerss[c.killerPly] = c.primary;
        const PickerRun run = pickAll(board, c.hashMove, killers, history, 3);
        std::size_t first = 0;
        while (first < run.picked.size() && (run.picked[first].move == c.hashMove || isCapture(run.picked[first].move)))
            ++first;
        for (std::size_t k = 0; k < c.killersTried.size(); ++k) {
            ASSERT_LT(first + k, run.picked.size());
            EXPECT_EQ(run.picked[first + k].move, c.killersTried[k]);
            EXPECT_FALSE(run.picked[first + k].quiet);
        }
        for (const int m : {castle, push, knight, impossible}) {
            const auto n = std::count_if(run.picked.begin(), run.picked.end(), [m](const Picked& x) { return x.move == m; });
            EXPECT_EQ(n, m == impossible ? 0 : 1) << Move::inputNotation(m);
        }
    }
}

// Without captures the killers come first, and a hash move that is a capture is not tried twice.
TEST(MovePickerTest, HashCaptureOnceAndNoCaptures) {
    Board board;
    board.inputFen("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    MoveOrder::KillerMoves killers;
    killers.clear();
    const int push = moveNamed(board, "e2e4");
    killers.addKiller(3, push);
    MoveOrder::History history;
    const PickerRun quiet = pickAll(board, 0, killers, history);
    ASSERT_FALSE(quiet.picked.empty());
    EXPECT_EQ(quiet.picked[0].move, push);
    EXPECT_FALSE(quiet.picked[0].quiet);

    board.inputFen("4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1");
    const int take = moveNamed(board, "e4d5");
    ASSERT_NE(take, 0);
    const PickerRun capture = pickAll(board, take, MoveOrder::KillerMoves{}, history);
    EXPECT_EQ(capture.picked[0].move, take);
    EXPECT_EQ(std::count_if(capture.picked.begin(), capture.picked.end(), [take](const Picked& x) { return x.move == take; }), 1);
}
