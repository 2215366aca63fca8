#pragma once

#include <cstdint>
#include <string>

class Board;

// Leaf counts of the legal-move tree: the oracle of generation, make/unmake and the keys.
class Perft {
public:
    static std::int64_t miniMax(Board& board, int depth);
    static std::int64_t perft(Board& board, int depth, bool divide);
    static std::int64_t divide(Board& board, int depth);
    static void main();
    static std::string convertMillis(std::int64_t millis);
};
