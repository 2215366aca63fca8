#!/usr/bin/env python3
"""How long "go movetime M" takes to answer, from the go line sent to the bestmove line read, at
several thread counts side by side (the sessions take turns, one search each), on the machine as
it is: run it beside a load to see the answers under contention.

Prints, per binary and thread count, the median and the worst of the answers, and how many came
after the movetime and after movetime plus the Move Overhead.

Usage: bench/latency.py [--movetime 100] [--threads 1,64] [--rounds 20] BINARY...
"""
import argparse
import statistics
import subprocess
import time

TRACE = False


class Session:
    def __init__(self, binary, threads):
        self.p = subprocess.Popen([binary], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        self.send("uci")
        self.until("uciok")
        self.send(f"setoption name Threads value {threads}")
        self.send("isready")
        self.until("readyok")

    def send(self, line):
        self.p.stdin.write(line + "\n")
        self.p.stdin.flush()

    def until(self, prefix):
        while True:
            line = self.p.stdout.readline()
            if not line:
                raise RuntimeError("the engine ended")
            if line.startswith(prefix):
                return line

    def go(self, position, movetime):
        self.send(position)
        self.send("isready")
        self.until("readyok")
        start = time.perf_counter()
        self.send(f"go movetime {movetime}")
        first = None
        while True:
            line = self.p.stdout.readline()
            if not line:
                raise RuntimeError("the engine ended")
            if first is None and line.startswith("info"):
                first = (time.perf_counter() - start) * 1000
            if line.startswith("info") and " time " in line:
                last = line
            if line.startswith("bestmove"):
                break
        took = (time.perf_counter() - start) * 1000
        if TRACE and (took > movetime or first > 20):
            print(f"  slow: {took:.1f} ms, first info at {first:.1f} ms, last: {last.strip()[:90]}")
        return took

    def close(self):
        self.send("quit")
        self.p.wait()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binaries", nargs="+")
    ap.add_argument("--movetime", type=int, default=100)
    ap.add_argument("--overhead", type=int, default=30, help="the engines' Move Overhead (default 30)")
    ap.add_argument("--threads", default="1,64")
    ap.add_argument("--rounds", type=int, default=20)
    ap.add_argument("--trace", action="store_true", help="show when the slow answers' lines came")
    args = ap.parse_args()
    global TRACE
    TRACE = args.trace
    counts = [int(t) for t in args.threads.split(",")]
    keys = [(b, t) for b in args.binaries for t in counts]
    sessions = {k: Session(*k) for k in keys}
    for s in sessions.values():
        s.send(f"setoption name Move Overhead value {args.overhead}")
    took = {k: [] for k in keys}
    positions = ["position startpos", "position startpos moves e2e4 c7c5 g1f3",
                 "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"]
    for r in range(args.rounds):
        for k in keys:
            took[k].append(sessions[k].go(positions[r % len(positions)], args.movetime))
    for s in sessions.values():
        s.close()
    with open("/proc/loadavg") as f:
        load = f.read().split()[0]
    print(f"go movetime {args.movetime}, {args.rounds} rounds, load average {load}")
    for (b, t), ms in took.items():
        late = sum(1 for x in ms if x > args.movetime)
        later = sum(1 for x in ms if x > args.movetime + args.overhead)
        print(f"{b} Threads {t:2d}: median {statistics.median(ms):6.1f} ms, worst {max(ms):6.1f} ms, "
              f"past {args.movetime}: {late}, past {args.movetime + args.overhead}: {later}")


if __name__ == "__main__":
    main()
