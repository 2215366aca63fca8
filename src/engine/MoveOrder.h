#pragma once

#include <array>
#include <cstdint>

#include "board/Board.h"
#include "board/Move.h"
#include "engine/SearchTypes.h"

// What the order of the moves at a node is made of: the ordering values, the one sort the whole
// search uses, the two killer slots of every ply and the history of every from-to pair. The
// values of the captures are their exchange values (main search) or victim and attacker values
// (quiescence), those of the quiet moves their history ratio; the stages that hand them out are
// MovePicker's.
struct MoveOrder {
    static constexpr int ORDER_HASH_MOVE = 10000;
    static constexpr int ORDER_PRIMARY_KILLER = 5000;
    static constexpr int ORDER_SECONDARY_KILLER = 4000;
    // A record that repeats a move already tried at the node: it sorts below every capture and
    // every quiet move, and is passed over.
    static constexpr int ORDER_SKIP = -10000;
    static constexpr int ORDER_QUEEN_PROMOTION = 250000;
    // The history ratio: cutoffs per search of a move, in thousandths.
    static constexpr int HISTORY_RATIO_SCALE = 1000;

    // Stable insertion sort of moves[start..end-1], highest score first: a record passes another
    // only with a strictly higher score, so equal values keep generation order.
    static void sortMoves(Move* moves, int start, int end);

    // Two quiet moves per ply that caused beta cutoffs; the two slots never hold the same move.
    class KillerMoves {
    public:
        std::array<int, Search::PLY_ROWS> primaryKillerss{};
        std::array<int, Search::PLY_ROWS> secondaryKillerss{};

        void clear();
        void addKiller(int ply, int move);
        int getPrimary(int ply) const { return primaryKillerss[ply]; }
        int getSecondary(int ply) const { return secondaryKillerss[ply]; }
    };

    // By from and to square (a1 = 0 .. h8 = 63), the depths a move was searched at and those at
    // which it cut off, side by side: the quiet-move scoring reads both at once. Counted in 64
    // bits: a long search adds up more than the ratio's factor of 1000 leaves room for in 32.
    class History {
    public:
        struct Count {
            std::int64_t tries = 0;
            std::int64_t cuts = 0;
        };

        void clear() {
            for (auto& row : counts) row.fill(Count{});
        }
        // From and to are 0x88 squares.
        Count& of(int from, int to) { return counts[Board::square64(from)][Board::square64(to)]; }
        const Count& of(int from, int to) const { return counts[Board::square64(from)][Board::square64(to)]; }
        // The share of a move's searches that cut off, in thousandths; 0 for a move not searched yet.
        int ratio(int move) const {
            const Count& seen = of(Move::fromIndex(move), Move::toIndex(move));
            return seen.tries != 0 ? static_cast<int>(seen.cuts * HISTORY_RATIO_SCALE / seen.tries) : 0;
        }

    private:
        std::array<std::array<Count, 64>, 64> counts{};
    };
};
