#!/usr/bin/env python3
"""Perft speed of the engine against an outside engine's perft on the same positions.

Runs the two programs alternately, several repetitions, and prints nodes per second of both and
the median of the paired ratios (ours / theirs) per position. The Chess960 positions run with the
mode switched on in both programs (console "chess960 on", UCI_Chess960); the standard ones, in
the same run, with it off as always.

Both are timed over the count alone: ours by the console's own clock, the peer's from "go perft"
to its "Nodes searched" line. Pin the run to one core (taskset -c N) on a busy machine.

Usage: bench/perft.py [path/to/varnolt] [repetitions]
"""
import os
import re
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from consoleperft import perft_nps  # noqa: E402

OURS = sys.argv[1] if len(sys.argv) > 1 else "build/varnolt"
REPS = int(sys.argv[2]) if len(sys.argv) > 2 else 3
PEER = "/usr/games/stockfish"

POSITIONS = [
    ("start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6, 119060324, False),
    ("kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5, 193690690, False),
    ("960 pos1", "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", 6, 227689589, True),
    # King on c1 between rooks on b1 and e1, both sides free to castle both ways.
    ("960 castling", "1rk1r3/pppbqppp/2np1n2/4p3/4P3/2NP1N2/PPPBQPPP/1RK1R3 w EBeb - 0 1", 5, 45643710, True),
]


def run_ours(fen, depth, expected, chess960):
    return perft_nps(OURS, fen, depth, expected, chess960)


def run_peer(fen, depth, expected, chess960):
    """The peer's nodes per second, timed from "go perft" to its count: its start-up (loading its
    network) is not counted, as ours is not."""
    peer = subprocess.Popen([PEER], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
    try:
        setup = ("setoption name UCI_Chess960 value true\n" if chess960 else "") + f"position fen {fen}\nisready\n"
        peer.stdin.write(setup)
        peer.stdin.flush()
        while peer.stdout.readline().strip() != "readyok":
            pass
        start = time.perf_counter()
        peer.stdin.write(f"go perft {depth}\n")
        peer.stdin.flush()
        while True:
            line = peer.stdout.readline()
            assert line, "the peer ended before its count"
            if line.startswith("Nodes searched"):
                break
        elapsed = time.perf_counter() - start
        n = int(re.search(r"Nodes searched: (\d+)", line).group(1))
        assert n == expected, line
        peer.stdin.write("quit\n")
        peer.stdin.flush()
    finally:
        peer.wait()
    return expected / elapsed


def main():
    print(f"perft speed, {REPS} repetitions, programs alternating")
    for name, fen, depth, expected, chess960 in POSITIONS:
        ratios, ours_all, peer_all = [], [], []
        for rep in range(REPS):
            ours = run_ours(fen, depth, expected, chess960)
            peer = run_peer(fen, depth, expected, chess960)
            ours_all.append(ours)
            peer_all.append(peer)
            ratios.append(ours / peer)
            print(f"  {name} depth {depth} rep {rep + 1}: ours {ours / 1e6:7.2f} Mnps, "
                  f"peer {peer / 1e6:7.2f} Mnps, ratio {ours / peer:.3f}", flush=True)
        print(f"{name} depth {depth}: ours {statistics.median(ours_all) / 1e6:.2f} Mnps, "
              f"peer {statistics.median(peer_all) / 1e6:.2f} Mnps, median ratio {statistics.median(ratios):.3f}",
              flush=True)


if __name__ == "__main__":
    main()
