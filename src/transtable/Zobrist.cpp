#include "transtable/Zobrist.h"

#include "board/Board.h"

namespace {

// A 48-bit linear congruential generator: multiplier 0x5DEECE66D, increment 0xB. The state is
// seeded with (seed ^ 0x5DEECE66D) mod 2^48; a 32-bit draw is the top 32 bits of the new state as a
// signed int, and a 64-bit draw is (first << 32) + second with the second sign-extended. All of it
// wraps, so it is done in unsigned arithmetic.
class KeyGenerator {
public:
    explicit constexpr KeyGenerator(std::uint64_t seed) : state((seed ^ MULTIPLIER) & MASK) {}

    constexpr std::int32_t next32() {
        state = (state * MULTIPLIER + 0xB) & MASK;
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(state >> 16));
    }

    constexpr std::uint64_t next64() {
        const std::uint64_t high = static_cast<std::uint64_t>(static_cast<std::int64_t>(next32())) << 32;
        const std::uint64_t low = static_cast<std::uint64_t>(static_cast<std::int64_t>(next32()));
        return high + low;
    }

    // The absolute value of a draw; the one value without a positive twin stays as it is.
    constexpr std::int64_t nextKey() {
        const std::uint64_t v = next64();
        const std::uint64_t magnitude = (v >> 63) != 0 ? ~v + 1 : v;
        return static_cast<std::int64_t>(magnitude);
    }

private:
    static constexpr std::uint64_t MULTIPLIER = 0x5DEECE66DULL;
    static constexpr std::uint64_t MASK = (1ULL << 48) - 1;
    std::uint64_t state;
};

struct EngineKeys {
    std::array<std::array<std::array<std::int64_t, 120>, 2>, 6> pieces{};
    std::int64_t side = 0;
    std::array<std::int64_t, 4> wCastle{};
    std::array<std::int64_t, 4> bCastle{};
    std::array<std::int64_t, 120> enPassant{};
};

// Draw order: the side key; the castling keys, white then black for each rights value; then for
// each on-board square the en-passant key followed by the white and black key of every kind.
constexpr EngineKeys makeEngineKeys() {
    EngineKeys keys;
    KeyGenerator generator(17);
    keys.side = generator.nextKey();
    for (int i = 0; i < 4; ++i) {
        keys.wCastle[i] = generator.nextKey();
        keys.bCastle[i] = generator.nextKey();
    }
    for (int square = 0; square < 120; ++square) {
        if ((square & 0x88) != 0) continue;
        keys.enPassant[square] = generator.nextKey();
        for (int kind = 0; kind < 6; ++kind) {
            keys.pieces[kind][0][square] = generator.nextKey();
            keys.pieces[kind][1][square] = generator.nextKey();
        }
    }
    return keys;
}

constexpr EngineKeys ENGINE_KEYS = makeEngineKeys();
static_assert(ENGINE_KEYS.side == 0x44873BBF343C1D27LL, "the first key drawn is the side key");

constexpr std::array<std::uint64_t, 781> POLYGLOT_RANDOMS = {
#include "transtable/ZobristPolyglot.inc"
};
static_assert(POLYGLOT_RANDOMS[0] == 0x9D39247E33776D41ULL);
static_assert(POLYGLOT_RANDOMS[780] == 0xF8D626AAAF278509ULL);

// Offset of each piece code's 64 entries in the book table, indexed by code + 6.
constexpr std::array<int, 13> POLYGLOT_OFFSET = {0, 128, 256, 384, 512, 640, 0, 704, 576, 448, 320, 192, 64};

}  // namespace

const std::array<std::array<std::array<std::int64_t, 120>, 2>, 6> Zobrist::PIECES = ENGINE_KEYS.pieces;
const std::int64_t Zobrist::SIDE = ENGINE_KEYS.side;
const std::array<std::int64_t, 4> Zobrist::W_CASTLING_RIGHTS = ENGINE_KEYS.wCastle;
const std::array<std::int64_t, 4> Zobrist::B_CASTLING_RIGHTS = ENGINE_KEYS.bCastle;
const std::array<std::int64_t, 120> Zobrist::EN_PASSANT = ENGINE_KEYS.enPassant;
const std::array<std::uint64_t, 781> Zobrist::polyglotRandoms = POLYGLOT_RANDOMS;

std::int64_t Zobrist::getZobristKey(const Board& board) {
    std::int64_t key = 0;
    for (int s = 0; s < 120; ++s) {
        if ((s & 0x88) != 0) continue;
        const int p = board.boardArray[s];
        if (p > 0) key ^= ENGINE_KEYS.pieces[p - 1][0][s];
        else if (p < 0) key ^= ENGINE_KEYS.pieces[-p - 1][1][s];
    }
    key ^= ENGINE_KEYS.wCastle[board.white_castle];
    key ^= ENGINE_KEYS.bCastle[board.black_castle];
    if (board.enPassant != -1) key ^= ENGINE_KEYS.enPassant[board.enPassant];
    if (board.toMove == -1) key ^= ENGINE_KEYS.side;
    return key;
}

std::int64_t Zobrist::getPawnZobristKey(const Board& board) {
    std::int64_t key = 0;
    for (int s = 0; s < 120; ++s) {
        if ((s & 0x88) != 0) continue;
        const int p = board.boardArray[s];
        if (p == Definitions::W_PAWN) key ^= ENGINE_KEYS.pieces[5][0][s];
        else if (p == Definitions::B_PAWN) key ^= ENGINE_KEYS.pieces[5][1][s];
    }
    return key;
}

std::int64_t Zobrist::getPolyglotZobristKey(const Board& board) {
    std::uint64_t key = 0;
    for (int s = 0; s < 120; ++s) {
        if ((s & 0x88) != 0) continue;
        const int p = board.boardArray[s];
        if (p == 0 || p < -6 || p > 6) continue;
        key ^= POLYGLOT_RANDOMS[POLYGLOT_OFFSET[p + 6] + 8 * (s / 16) + s % 16];
    }
    if (board.white_castle == 1 || board.white_castle == 3) key ^= POLYGLOT_RANDOMS[768];
    if (board.white_castle == 2 || board.white_castle == 3) key ^= POLYGLOT_RANDOMS[769];
    if (board.black_castle == 1 || board.black_castle == 3) key ^= POLYGLOT_RANDOMS[770];
    if (board.black_castle == 2 || board.black_castle == 3) key ^= POLYGLOT_RANDOMS[771];
    const int ep = board.enPassant;
    if (ep != -1) {
        const int pawn = board.toMove == 1 ? Definitions::W_PAWN : Definitions::B_PAWN;
        const int a = board.toMove == 1 ? ep - 15 : ep + 15;
        const int b = board.toMove == 1 ? ep - 17 : ep + 17;
        const bool canCapture = ((a & 0x88) == 0 && board.boardArray[a] == pawn) ||
                                ((b & 0x88) == 0 && board.boardArray[b] == pawn);
        if (canCapture) key ^= POLYGLOT_RANDOMS[772 + ep % 16];
    }
    if (board.toMove == 1) key ^= POLYGLOT_RANDOMS[780];
    return static_cast<std::int64_t>(key);
}
