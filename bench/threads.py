#!/usr/bin/env python3
"""Search speed on several threads: nodes per second and time to a fixed depth over the
middle-game suite, at 1, 2, 4 and 8 threads (no more than the machine's cores), with the ratios
against 1 thread measured in the same run.

Each thread count gets a fresh UCI session (Threads set, Ponder and the book off). Every position
is searched from empty tables ("Clear Hash" and "ucinewgame" before it) with "go depth D"; the
time is taken by this script from "go" to "bestmove", the nodes are those of the last info line
(every thread's). Reported per thread count: the total time to depth and its speed-up against
1 thread, the geometric mean of the positions' own speed-ups, the nodes per second and their
ratio against 1 thread, that ratio against the thread count (1.0 would be perfect scaling), and
the nodes searched against 1 thread's (the extra work the helpers add). With --rounds R the
counts are run R times, interleaved, and the best time of each position is kept.

    bench/threads.py --depth 9
    bench/threads.py --depth 10 --threads 1 2 4 8 --rounds 2
"""

import argparse
import math
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
import speedsuite  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def suite():
    """The 50 middle-game positions, as the program's speed test has them."""
    return speedsuite.positions()


class Session:
    def __init__(self, engine, threads, hash_mb):
        self.proc = subprocess.Popen([engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True, bufsize=1, cwd=HERE)
        self.send("uci")
        self.wait("uciok")
        for option in (f"Threads value {threads}", f"Hash value {hash_mb}", "OwnBook value false",
                       "Ponder value false"):
            self.send("setoption name " + option)
        self.send("isready")
        self.wait("readyok")

    def send(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def wait(self, prefix):
        lines = []
        while True:
            line = self.proc.stdout.readline()
            if not line:
                raise RuntimeError("the engine ended")
            line = line.rstrip("\n")
            lines.append(line)
            if line.startswith(prefix):
                return lines

    def search(self, fen, depth):
        self.send("setoption name Clear Hash")
        self.send("ucinewgame")
        self.send("position fen " + fen)
        self.send("isready")
        self.wait("readyok")
        start = time.perf_counter()
        self.send(f"go depth {depth}")
        lines = self.wait("bestmove")
        took = time.perf_counter() - start
        nodes = 0
        for line in lines:
            m = re.search(r" nodes (\d+) ", line)
            if m:
                nodes = int(m.group(1))
        return took, nodes

    def close(self):
        self.send("quit")
        self.proc.wait(timeout=30)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--engine", default=os.path.join(ROOT, "build", "varnolt"))
    ap.add_argument("--depth", type=int, default=9)
    ap.add_argument("--threads", type=int, nargs="+", default=[1, 2, 4, 8])
    ap.add_argument("--rounds", type=int, default=1)
    ap.add_argument("--hash", type=int, default=64, help="Hash in megabytes, the same for every count")
    ap.add_argument("--positions", type=int, default=50, help="the first N positions of the suite")
    args = ap.parse_args()

    cores = os.cpu_count() or 1
    counts = sorted({t for t in args.threads if t <= cores} | {1})
    fens = suite()[:args.positions]
    print(f"{len(fens)} middle-game positions to depth {args.depth}, Hash {args.hash} MB, "
          f"threads {counts} on {cores} cores, {args.rounds} round(s); load average {os.getloadavg()[0]:.1f}")
    sys.stdout.flush()

    best = {t: [math.inf] * len(fens) for t in counts}
    nodes = {t: [0] * len(fens) for t in counts}
    for _ in range(args.rounds):
        for t in counts:
            s = Session(args.engine, t, args.hash)
            for i, fen in enumerate(fens):
                took, n = s.search(fen, args.depth)
                if took < best[t][i]:
                    best[t][i] = took
                    nodes[t][i] = n
            s.close()

    base_time = sum(best[1])
    base_nodes = sum(nodes[1])
    base_nps = base_nodes / base_time
    print(f"{'threads':>7} {'time s':>8} {'speed-up':>8} {'geo mean':>8} {'knps':>8} {'nps x':>6} "
          f"{'/ N':>5} {'nodes x':>7}")
    for t in counts:
        total = sum(best[t])
        n = sum(nodes[t])
        nps = n / total
        geo = math.exp(sum(math.log(best[1][i] / best[t][i]) for i in range(len(fens))) / len(fens))
        print(f"{t:>7} {total:>8.2f} {base_time / total:>8.2f} {geo:>8.2f} {nps / 1000:>8.0f} "
              f"{nps / base_nps:>6.2f} {nps / base_nps / t:>5.2f} {n / base_nodes:>7.2f}")
    print(f"load average at the end {os.getloadavg()[0]:.1f}")


if __name__ == "__main__":
    main()
