#pragma once

#include <cstdint>
#include <string>

class Board;
class Move;

// Leaf counts of the legal-move tree: the oracle of generation, make/unmake and the keys.
class Perft {
public:
    static std::int64_t miniMax(Board& board, int depth);
    static std::int64_t perft(Board& board, int depth, bool divide);
    static std::int64_t divide(Board& board, int depth);
    // Room for the legal moves of any position.
    static constexpr int MOVES_PER_PLY = 256;
    // The legal moves of the board into `moves`, in generation order, and below each the count of
    // depth - 1 more plies (1 at depth 1 or less) into `counts`; both hold MOVES_PER_PLY. Returns
    // the number of moves. What divide prints, without printing it.
    static int divideCounts(Board& board, int depth, Move* moves, std::int64_t* counts);
    static void main();
    static std::string convertMillis(std::int64_t millis);
};
