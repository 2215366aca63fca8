#!/usr/bin/env python3
"""How the size of the search table changes the work of a search: at one thread, the nodes and
the time to a fixed depth over the middle-game suite for each Hash size, from empty tables, with
the ratio against the largest size. One thread searches the same tree whatever the machine is
doing, so the node counts hold on a busy machine too; the table's entries per node searched tell
which Hash a thread count and a time control need (nodes a move = nodes a second x threads x
seconds a move).

    bench/hash.py --depth 10 --hash 1 4 16 64 256
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
import speedsuite  # noqa: E402
import threads  # noqa: E402  (bench/threads.py: its session, one search at a time)

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def run(engine, hash_mb, fens, depth):
    """The nodes of each position and the total time, at one thread."""
    session = threads.Session(engine, 1, hash_mb)
    nodes, took = [], 0.0
    for fen in fens:
        seconds, n = session.search(fen, depth)
        took += seconds
        nodes.append(n)
    session.close()
    return nodes, took


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--engine", default=os.path.join(ROOT, "build", "varnolt"))
    ap.add_argument("--depth", type=int, default=10)
    ap.add_argument("--hash", type=int, nargs="+", default=[1, 4, 16, 64, 256])
    ap.add_argument("--positions", type=int, default=50, help="the first N positions of the suite")
    args = ap.parse_args()
    fens = speedsuite.positions()[:args.positions]
    engine = os.path.abspath(args.engine)
    results = {mb: run(engine, mb, fens, args.depth) for mb in args.hash}
    largest = max(args.hash)
    base_nodes, base_time = sum(results[largest][0]), results[largest][1]
    mean_nodes = base_nodes / len(fens)
    print(f"{len(fens)} middle-game positions to depth {args.depth}, one thread; "
          f"{mean_nodes / 1e6:.2f} M nodes a position at Hash {largest}")
    print("  Hash MB    entries  nodes/entry    nodes x   time s   time x")
    for mb in args.hash:
        nodes, took = results[mb]
        entries = mb * 65536
        print(f"{mb:9d} {entries:10d} {sum(nodes) / len(fens) / entries:12.2f} {sum(nodes) / base_nodes:10.3f} "
              f"{took:8.2f} {took / base_time:8.3f}")


if __name__ == "__main__":
    main()
