// Evaluations per second over the 96 positions of the two built-in suites, every call computing
// the whole evaluation: the keys handed to the tables are varied per call, so both the evaluation
// and the pawn table miss (clearing an 8 MB table before each call would time the clearing).
// Peers measured in the same run: the same number of Board::inputFen calls, and evaluations that
// hit the evaluation table.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "board/Board.h"
#include "board/Evaluation.h"
#include "main/Settings.h"
#include "test/Tests.h"

namespace {

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 20000;
    std::vector<const char*> fens(Tests::positions.begin(), Tests::positions.end());
    fens.insert(fens.end(), Tests::endingPos.begin(), Tests::endingPos.end());
    std::vector<Board> boards(fens.size());
    for (std::size_t i = 0; i < fens.size(); ++i) boards[i].inputFen(fens[i]);
    Settings& settings = Settings::getInstance();
    settings.getEvalHash().clear();
    settings.getPawnHash().clear();
    Evaluation evaluation(settings.getEvalHash(), settings.getPawnHash());

    const std::int64_t calls = static_cast<std::int64_t>(rounds) * static_cast<std::int64_t>(boards.size());
    std::int64_t checksum = 0;

    // Every call computes.
    auto start = std::chrono::steady_clock::now();
    std::uint64_t salt = 0;
    for (int r = 0; r < rounds; ++r) {
        for (Board& board : boards) {
            const std::int64_t key = board.zobristKey;
            const std::int64_t pawnKey = board.pawnZobristKey;
            ++salt;
            // Fresh upper bits: both tables miss; keys stay non-negative, a zero pawn key stays zero.
            board.zobristKey = static_cast<std::int64_t>((static_cast<std::uint64_t>(key) ^ (salt << 32)) &
                                                         0x7FFFFFFFFFFFFFFFull);
            if (pawnKey != 0)
                board.pawnZobristKey = static_cast<std::int64_t>(
                    (static_cast<std::uint64_t>(pawnKey) ^ (salt << 32)) & 0x7FFFFFFFFFFFFFFFull);
            checksum += evaluation.evaluate(board);
            board.zobristKey = key;
            board.pawnZobristKey = pawnKey;
        }
    }
    const double computeTime = seconds(start);

    // Peer: table hits.
    for (Board& board : boards) evaluation.evaluate(board);
    start = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r)
        for (Board& board : boards) checksum += evaluation.evaluate(board);
    const double hitTime = seconds(start);

    // Peer: setting the same positions from their FEN texts.
    Board scratch;
    start = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r)
        for (const char* fen : fens) {
            scratch.inputFen(fen);
            checksum += scratch.toMove;
        }
    const double fenTime = seconds(start);

    const double evalRate = static_cast<double>(calls) / computeTime;
    const double hitRate = static_cast<double>(calls) / hitTime;
    const double fenRate = static_cast<double>(calls) / fenTime;
    std::printf("positions %zu, rounds %d, calls %lld (checksum %lld)\n", boards.size(), rounds,
                static_cast<long long>(calls), static_cast<long long>(checksum));
    std::printf("evaluate, computed:   %12.0f evals/s  (%.3f us per call)\n", evalRate, 1e6 / evalRate);
    std::printf("evaluate, table hit:  %12.0f evals/s  (%.3f us per call)\n", hitRate, 1e6 / hitRate);
    std::printf("Board::inputFen:      %12.0f calls/s  (%.3f us per call)\n", fenRate, 1e6 / fenRate);
    std::printf("ratio computed evaluate / inputFen: %.2f\n", evalRate / fenRate);
    std::printf("ratio computed evaluate / table hit: %.3f\n", evalRate / hitRate);
    return 0;
}
