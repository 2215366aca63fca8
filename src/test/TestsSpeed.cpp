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

}  // namespace

// The middle-game suite: the first ten texts carry the move counters, the rest end after the
// en-passant field.
const std::array<const char*, 50> Tests::positions = {
    "4rrk1/pp1b2pp/5n2/3p1N2/8/2QB1qP1/PP3P1P/4RRK1 w - - 0 1",
    "r6r/p6p/1pnpkn2/q1p2p1p/2P5/2P1P3/P4PP1/1RBQKB1R w K - 0 1",
    "2q2rk1/1pp2ppp/1p2p1b1/3PP3/1b3PQ1/1PN3N1/1P4PP/5RK1 w - - 0 1",
    "4r1k1/1prnppb1/p2p1np1/q6p/P2BP3/1RN1QB1P/1PP2PP1/4R1K1 b - - 0 1",
    "2r2rk1/1pb1qppp/p4n2/3npb2/1PNp4/P2P1NP1/1B1QPPBP/2R2RK1 b - - 0 1",
    "3r2k1/1b3p2/ppBn1qpp/3p4/1P1N1P2/P3P3/2R2P1P/5QK1 b - - 0 1",
    "r2q1rk1/2pn1ppp/p2p2b1/1p1P4/1P1N2Pb/2P4P/1P1N1P2/R1BQR1K1 b - - 0 1",
    "r1b1k2r/2qnbppp/pppp1n2/4p3/P1BPP3/2N2N2/1PP1QPPP/R1BR2K1 w kq - 0 1",
    "3r2k1/2rbp1bp/pp4p1/3PPp2/2PN1P2/3KB3/6PP/2R4R w - - 0 1",
    "r3r1k1/p5bp/2qP2p1/1p3p2/bPp2B2/2P2PN1/3Q2PP/1B2R2K w - - 0 1",
    "r1bn1rk1/ppp1qppp/3pp3/3P4/2P1n3/2B2NP1/PP2PPBP/2RQK2R w K -",
    "r2q1rk1/1bppbppp/p4n2/n2Np3/Pp2P3/1B1P1N2/1PP2PPP/R1BQ1RK1 w - -",
    "rnb2rk1/1pq1bppp/p3pn2/3p4/3NPP2/2N1B3/PPP1B1PP/R3QRK1 w - -",
    "2rq1rk1/p3bppp/bpn1pn2/2pp4/3P4/1P2PNP1/PBPN1PBP/R2QR1K1 w - -",
    "rn3rk1/1p2ppbp/1pp3p1/3n4/3P1Bb1/2N1PN2/PP3PPP/2R1KB1R w K -",
    "r1bq1rk1/3nbppp/p1p1pn2/1p4B1/3P4/2NBPN2/PP3PPP/2RQK2R w K -",
    "r3kbnr/1bpq2pp/p2p1p2/1p2p3/3PP2N/1PN5/1PP2PPP/R1BQ1RK1 w kq -",
    "r1b1k2r/pp1nqp1p/2p3p1/3p3n/3P4/2NBP3/PPQ2PPP/2KR2NR w kq -",
    "r2q1rk1/1b2ppbp/ppnp1np1/2p5/P3P3/2PP1NP1/1P1N1PBP/R1BQR1K1 w - -",
    "r2q1rk1/pp2ppbp/2n1bnp1/3p4/4PPP1/1NN1B3/PPP1B2P/R2QK2R w KQ -",
    "r2q1rk1/pp1bbpp1/2nppn1p/8/4P1P1/1NN5/PPP2PBP/R1BQ1RK1 w - -",
    "rnb2rk1/pp2qpbp/2p2np1/1P2p3/2P1P3/2N2N2/P3BPPP/R1BQ1RK1 w - -",
    "r3kb1r/ppp2ppp/2p1b3/4Pn2/8/2N2N1P/PPP2PP1/R1B2RK1 w - -",
    "rnbqkb1r/pp1n3p/5p2/2p5/2pp3B/2N2N2/PP3PPP/R2QKB1R w KQkq -",
    "r2q1rk1/1ppnbppp/p1b1pn2/6B1/P1QP4/5NP1/1P2PPBP/RN3RK1 w - -",
    "r1b2rk1/ppq2ppp/1npbpn2/8/2BP4/2N1PN2/PPQB1PPP/R4RK1 w - -",
    "rnbq1rk1/1p2bppp/p3pn2/8/1Pp5/P2BPN2/3N1PPP/R1BQ1RK1 w - -",
    "r2qk2r/pp1nbppp/2p1p3/5b2/3PR3/5NP1/PPP2PBP/R1BQ2K1 w kq -",
    "r1bq1rk1/pp1n1ppp/2pb1n2/8/2Bp4/2N1PN2/PPQB1PPP/R4RK1 w - -",
    "r1bq1rk1/1p2bppp/p1n2n2/3p2B1/3N4/2N3P1/PP2PPBP/R2QK2R w KQ -",
    "r1bq1rk1/ppp1ppbp/1n1p2p1/4P3/3P4/1nN2N1P/PPP1QPP1/R1B2RK1 w - -",
    "rnb1k2r/pp2bppp/1q1ppn2/1N6/1PPN4/P7/2Q1PPPP/R1B1KB1R w KQkq -",
    "r2qk2r/pp2bppp/2n1b3/3pPp2/3P4/2N2N2/PP3PPP/R1BQ1RK1 w kq -",
    "r1bq1rk1/bpp1nppp/p2p1n2/4p3/1PN1P3/1BPP1N2/P4PPP/R1BQ1RK1 w - -",
    "r1bqk2r/pp3ppp/3bpn2/2p3B1/2PPQ3/5N2/PP3PPP/R3KB1R w KQkq -",
    "r1b1kb1r/p1p2ppp/1np1q3/3pP3/2P1Q3/2N5/PP3PPP/R1B1KB1R w KQkq d6",
    "r1b2rk1/ppp1qppp/2p2n2/8/4P3/2N1Q3/PPP2PPP/R3KB1R w KQ -",
    "r2q1rk1/pp1bppbp/3p1np1/8/3nP3/1BN1BP2/PPPQ2PP/R3K2R w KQ -",
    "r2qkb1r/1p3ppp/p3bn2/2pp4/1n1P4/2N1PN2/PPQ1BPPP/R1BR2K1 w kq -",
    "rn1q1rk1/1b1p1ppp/1p2pn2/p1b5/2P5/1P3NP1/P1QBPPBP/RN3RK1 w - -",
    "2r1nrk1/p2q1ppp/bp1p4/n1pPp3/P1P1P3/2PBB1N1/4QPPP/R4RK1 w - -",
    "r3r1k1/ppqb1ppp/8/4p1NQ/8/2P5/PP3PPP/R3R1K1 b - -",
    "r2q1rk1/4bppp/p2p4/2pP4/3pP3/3Q4/PP1B1PPP/R3R1K1 w - -",
    "rnb2r1k/pp2p2p/2pp2p1/q2P1p2/8/1Pb2NP1/PB2PPBP/R2Q1RK1 w - -",
    "2r3k1/1p2q1pp/2b1pr2/p1pp4/6Q1/1P1PP1R1/P1PN2PP/5RK1 w - -",
    "r1bqkb1r/4npp1/p1p4p/1p1pP1B1/8/1B6/PPPN1PPP/R2Q1RK1 w kq -",
    "r2q1rk1/1ppnbppp/p2p1nb1/3Pp3/2P1P1P1/2N2N1P/PPB1QP2/R1B2RK1 b - -",
    "r1bq1rk1/pp2ppbp/2np2p1/2n5/P3PP2/N1P2N2/1PB3PP/R1B1QRK1 b - -",
    "3rr3/2pq2pk/p2p1pnp/8/2QBPP2/1P6/P5PP/4RRK1 b - -",
    "r4k2/pb2bp1r/1p1qp2p/3pNp2/3P1P2/2N3P1/PPP1Q2P/2KRR3 w - -",
};

const std::array<const char*, 46> Tests::endingPos = {
    "5k2/8/8/8/8/2P5/8/3K4 w - -",
    "8/7p/8/3K3P/8/8/8/5k2 b - -",
    "8/5p2/2k5/K7/8/1P6/8/8 b - -",
    "8/8/4K3/4P2p/8/5k2/8/8 w - -",
    "5k2/8/3K1Pp1/6P1/8/8/8/8 w - -",
    "5k2/8/8/1p5p/1P5P/8/4K3/8 w - -",
    "8/7p/p7/1p1k4/8/3K4/1P4PP/8 w - -",
    "8/8/1p1k4/5ppp/PPK1p3/6P1/5PP1/8 b - -",
    "6k1/6p1/6Pp/ppp5/3pn2P/1P3K2/1PP2P2/3N4 b - -",
    "8/5k1p/5P1P/1p6/bKpB4/P1P5/1P6/8 w - -",
    "6k1/2b2p1p/ppP3p1/4p3/PP1B4/5PP1/7P/7K w - -",
    "8/8/8/5bk1/8/8/4B1PP/5K2 b - -",
    "3b4/5kp1/1p1p1p1p/pP1PpP1P/P1P1P3/3KN3/8/8 w - -",
    "8/8/8/8/8/8/pn2K3/B1k5 b - -",
    "5k2/1p6/p7/4pr2/8/P7/1P4P1/R5K1 w - -",
    "8/8/2k5/8/4PK2/8/6R1/4r3 w - -",
    "R7/4k3/8/8/8/p7/r3p3/4K3 b - -",
    "5k2/p1p4R/1pr5/3p1pP1/P2P1P2/2P2K2/8/8 w - -",
    "6k1/1pR2p1p/1p6/3p1p2/4rP2/P3K3/1P4PP/8 w - -",
    "2K5/2P2R2/k7/8/8/8/2r2p2/8 w - -",
    "8/8/3q4/8/1P2K3/8/Q7/7k w - -",
    "3K4/p2PQpkp/2q5/4P3/8/8/8/8 b - -",
    "k7/8/2p5/4P3/4B3/6p1/8/2n3K1 w - -",
    "k1N5/2p5/8/1P6/8/8/7K/8 w - -",
    "2n5/kP6/8/K7/4B3/8/8/8 w - -",
    "8/3Np3/7P/1p3P2/1k6/5K2/1b6/8 w - -",
    "2r5/2pR1pk1/p1P3p1/P2K4/5P1p/5P1P/8/8 w - -",
    "8/1p5k/p1p4n/P6P/1P4N1/8/6K1/8 w - -",
    "8/6pk/1p6/8/PP3p1p/5P2/4KP1q/3Q4 w - -",
    "8/2b2pp1/K2p4/p4P2/P7/6P1/8/2k3B1 w - -",
    "8/4k3/8/6r1/1KP5/8/8/7R w - -",
    "8/4kp2/4p1p1/2p1r3/PpP5/3R4/1P1K1PP1/8 w - -",
    "3k4/3q4/8/4Q3/5P2/6K1/8/8 b - -",
    "8/k7/8/2R5/8/4q3/8/4B2K w - -",
    "8/8/2N4p/p5kP/P1K5/1P6/8/4b3 w - -",
    "8/8/pp6/3b2K1/1P6/PN2k3/8/8 w - -",
    "3R4/2N2p1p/5kp1/r7/pb6/4P1P1/5P1P/6K1 b - -",
    "8/6Q1/p3r2p/3k3K/6P1/8/8/8 w - -",
    "8/7p/3k2p1/6P1/4KP2/8/7P/8 w - -",
    "8/2p5/8/2kPKp1p/2p4P/2P5/3P4/8 w - -",
    "7K/k7/8/P7/6pP/8/8/8 w - -",
    "8/pKR5/8/p7/8/8/2p5/2k5 w - -",
    "k7/7K/NR6/8/7p/6p1/p7/8 w - -",
    "8/8/5p2/5p2/5P2/3p3B/5k1P/3K4 w - -",
    "8/1p6/4p3/1K2k3/8/P7/8/8 w - -",
    "4kr2/R4p2/6p1/8/1K6/3B4/8/8 w - -",
};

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
