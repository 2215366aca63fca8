#!/usr/bin/env python3
"""Time to a fixed depth over the middle-game suite with several root lines: MultiPV 1, 3 and 5.

Each position of the suite built into the program is searched to the depth (10 by default) with
fresh tables ("ucinewgame" and "Clear Hash") once per MultiPV value, the values taking turns
position by position so that a change in the machine's load falls on all of them alike. Printed:
the total time for each value and its ratio to MultiPV 1, measured in the same run.

    bench/multipv.py [--depth 10] [--engine build/varnolt]
"""

import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
import speedsuite  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def suite():
    """The middle-game suite, as the program's speed test has it."""
    return speedsuite.positions()


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--engine", default=os.path.join(ROOT, "build", "varnolt"))
    p.add_argument("--depth", type=int, default=10)
    p.add_argument("--lines", default="1,3,5")
    args = p.parse_args()
    values = [int(x) for x in args.lines.split(",")]
    fens = suite()
    proc = subprocess.Popen([os.path.abspath(args.engine)], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                            bufsize=1)

    def send(line):
        proc.stdin.write(line + "\n")
        proc.stdin.flush()

    def wait(prefix):
        while True:
            line = proc.stdout.readline()
            if not line or line.startswith(prefix):
                return line

    send("uci")
    wait("uciok")
    totals = {k: 0.0 for k in values}
    for fen in fens:
        for k in values:
            send(f"setoption name MultiPV value {k}")
            send("ucinewgame")
            send("setoption name Clear Hash")
            send("position fen " + fen)
            send("isready")
            wait("readyok")
            started = time.monotonic()
            send(f"go depth {args.depth}")
            wait("bestmove")
            totals[k] += time.monotonic() - started
    send("quit")
    proc.wait()
    print(f"{len(fens)} middle-game positions to depth {args.depth}")
    for k in values:
        print(f"MultiPV {k}: {totals[k]:8.1f} s   ratio to MultiPV {values[0]}: {totals[k] / totals[values[0]]:.2f}")


if __name__ == "__main__":
    main()
