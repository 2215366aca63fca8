#include "test/Perft.h"

#include <array>
#include <chrono>
#include <iostream>
#include <vector>

#include "board/Board.h"
#include "test/PerftTestPos.h"

namespace {

// One buffer of moves per ply. 256 slots hold every legal position's moves (218 at most).
constexpr int MOVES_PER_PLY = Perft::MOVES_PER_PLY;
constexpr int MAX_PLY = 64;
using MoveBuffer = std::array<Move, MOVES_PER_PLY>;

// Buffers of the recursion, created once: counting allocates nothing per node. Deeper plies than
// MAX_PLY (perft depths nobody waits for) fall back to buffers on the stack.
std::array<MoveBuffer, MAX_PLY> plyBuffers;

std::int64_t nowMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::int64_t countNodes(Board& board, int depth, int ply);

// Plies beyond the shared buffers get a buffer of their own frame.
[[gnu::noinline]] std::int64_t countNodesDeep(Board& board, int depth, int ply) {
    // This array sits in the frames of the deep plies alone; with the function kept out of line,
    // countNodes does not carry it at shallower plies.
    MoveBuffer local;
    const int n = board.gen_allLegalMoves(local.data(), 0);
    std::int64_t nodes = 0;
    for (int i = 0; i < n; ++i) {
        board.makeMove(local[i].move);
        nodes += countNodes(board, depth - 1, ply + 1);
        board.unmakeMove(local[i].move);
    }
    return nodes;
}

std::int64_t countNodes(Board& board, int depth, int ply) {
    if (depth <= 0) return 1;
    if (ply >= MAX_PLY) return countNodesDeep(board, depth, ply);
    Move* moves = plyBuffers[ply].data();
    // The last ply is counted, not made: the lists end as making its moves would leave them.
    if (depth == 1) return board.countLegalMoves(moves);
    const int n = board.gen_allLegalMoves(moves, 0);
    std::int64_t nodes = 0;
    for (int i = 0; i < n; ++i) {
        board.makeMove(moves[i].move);
        nodes += countNodes(board, depth - 1, ply + 1);
        board.unmakeMove(moves[i].move);
    }
    return nodes;
}

std::vector<PerftTestPos> suite() {
    return {
        PerftTestPos("Pos 1", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                     {-1, 20, 400, 8902, 197281, 4865609, 119060324, 3195901860LL, 84998978956LL, 2439530234167LL,
                      69352859712417LL}),
        PerftTestPos("Pos 2", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                     {-1, 48, 2039, 97862, 4085603, 193690690, 8031647685LL}),
        PerftTestPos("Pos 3", "8/3K4/2p5/p2b2r1/5k2/8/8/1q6 b - - 1 67", {-1, 50, 279}),
        PerftTestPos("Pos 4", "8/7p/p5pb/4k3/P1pPn3/8/P5PP/1rB2RK1 b - d3 0 28", {-1, -1, -1, -1, -1, -1, 38633283}),
        PerftTestPos("Pos 5", "rnbqkb1r/ppppp1pp/7n/4Pp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
                     {-1, -1, -1, -1, -1, 11139762}),
        PerftTestPos("Pos 6", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
                     {-1, -1, -1, -1, -1, -1, 11030083, 178633661}),
    };
}

}  // namespace

std::int64_t Perft::miniMax(Board& board, int depth) { return countNodes(board, depth, 0); }

std::int64_t Perft::perft(Board& board, int depth, bool divide) {
    // The key must be back at this value after the count; a difference is reported, yet the result
    // is still returned.
    const std::int64_t key = board.zobristKey;
    std::int64_t result;
    if (divide) {
        result = Perft::divide(board, depth);
    } else {
        const std::int64_t start = nowMillis();
        result = miniMax(board, depth);
        std::cout << "Time: " << convertMillis(nowMillis() - start) << std::endl;
    }
    if (board.zobristKey != key) std::cout << "Error in zobrist update!" << std::endl;
    return result;
}

int Perft::divideCounts(Board& board, int depth, Move* moves, std::int64_t* counts) {
    // The caller's root moves: the counting below uses the ply buffers from ply 0 on.
    const int n = board.gen_allLegalMoves(moves, 0);
    for (int i = 0; i < n; ++i) {
        board.makeMove(moves[i].move);
        const std::int64_t count = depth <= 1 ? 1 : countNodes(board, depth - 1, 0);
        board.unmakeMove(moves[i].move);
        counts[i] = count;
    }
    return n;
}

std::int64_t Perft::divide(Board& board, int depth) {
    MoveBuffer moves;
    std::array<std::int64_t, MOVES_PER_PLY> counts{};
    const int n = divideCounts(board, depth, moves.data(), counts.data());
    std::int64_t total = 0;
    for (int i = 0; i < n; ++i) {
        std::cout << Move::inputNotation(moves[i].move) << ' ';
        std::cout << counts[i] << std::endl;
        total += counts[i];
    }
    std::cout << "Moves: " << n << std::endl;
    return total;
}

void Perft::main() {
    constexpr int maxDepth = 20;
    constexpr std::int64_t nodeLimit = 40060325;
    const std::vector<PerftTestPos> positions = suite();
    Board board;
    const std::int64_t suiteStart = nowMillis();
    for (const PerftTestPos& pos : positions) {
        std::cout << pos.getName() << std::endl;
        for (int depth = 1; depth < maxDepth && depth < pos.answerLength(); ++depth) {
            const std::int64_t answer = pos.getAnswerAtDepth(depth);
            // Skips instead of stopping, since unknown depths can come before a known one: Pos 4
            // has -1 up to depth 5 and 38633283 at depth 6, which is under the limit and runs. Pos
            // 1 runs through depth 5 (4865609) and skips its larger counts.
            if (answer == -1 || answer >= nodeLimit) continue;
            board.inputFen(pos.getFen());
            const std::int64_t t0 = nowMillis();
            const std::int64_t key = board.zobristKey;
            const std::int64_t t1 = nowMillis();
            const std::int64_t nodes = miniMax(board, depth);
            std::cout << "Time: " << convertMillis(nowMillis() - t1) << std::endl;
            if (board.zobristKey != key) std::cout << "Error in zobrist update!" << std::endl;
            std::cout << "  Depth: " << depth << " Answer: " << nodes;
            std::cout << (nodes == answer ? " (Correct)" : " (Incorrect)");
            std::cout << " Time: " << convertMillis(nowMillis() - t0) << std::endl;
        }
    }
    std::cout << "Total time: " << convertMillis(nowMillis() - suiteStart) << std::endl;
}

// Minutes appear only from one minute up, and seconds are padded just then: 65004 splits into 1
// minute, 5 seconds and 4 ms and gives "01:05.004", while 5004 gives "5.004".
std::string Perft::convertMillis(std::int64_t millis) {
    const std::int64_t minutes = millis / 60000;
    const std::int64_t rest = millis % 60000;
    const std::int64_t seconds = rest / 1000;
    const std::int64_t ms = rest % 1000;
    std::string text;
    if (minutes >= 10) text += std::to_string(minutes) + ":";
    else if (minutes >= 1) text += "0" + std::to_string(minutes) + ":";
    if (minutes != 0 && seconds < 10) text += "0";
    text += std::to_string(seconds);
    text += ".";
    if (ms < 10) text += "00";
    else if (ms < 100) text += "0";
    text += std::to_string(ms);
    return text;
}
