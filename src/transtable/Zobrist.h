#pragma once

#include <array>
#include <cstdint>

class Board;

// Random numbers from which position keys are built, and the keys computed from scratch.
// The engine's keys (PIECES, SIDE, castling, EN_PASSANT) are drawn once from a 48-bit linear
// congruential generator seeded with 17; every key is the absolute value of a 64-bit draw, so keys
// are never negative. polyglotRandoms are the 781 published numbers of the book format and serve
// only getPolyglotZobristKey. Entries at off-board indexes are 0 and never read.
class Zobrist {
public:
    // PIECES[kind][colour][square]: kind = |code| - 1, colour 0 white, 1 black.
    static const std::array<std::array<std::array<std::int64_t, 120>, 2>, 6> PIECES;
    static const std::int64_t SIDE;
    static const std::array<std::int64_t, 4> W_CASTLING_RIGHTS;
    static const std::array<std::int64_t, 4> B_CASTLING_RIGHTS;
    static const std::array<std::int64_t, 120> EN_PASSANT;
    static const std::array<std::uint64_t, 781> polyglotRandoms;

    static std::int64_t getZobristKey(const Board& board);
    static std::int64_t getPawnZobristKey(const Board& board);
    static std::int64_t getPolyglotZobristKey(const Board& board);
};
