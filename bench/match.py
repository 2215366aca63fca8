#!/usr/bin/env python3
"""What more threads are worth in games: Varnolt at N threads against itself at one thread, for
each N asked, at 10 s + 0.1 s, from the 50 middle-game suite positions with both colours (with
--rounds R each pair R times), one game at a time so that the threads have the cores. Both sides
get the same Hash, no book and no pondering. The games are played and refereed by
tools/match.py (Stockfish as the referee), with its adjudication on: a loss once both sides'
scores have agreed on at least 1000 cp for 4 moves each, a draw from move 40 once both have
stayed within 10 cp for 8 moves each. Prints, per thread count, the result, the Elo difference
with its 95 % interval and the faults.

    bench/match.py --threads 8 --rounds 2       # 200 games
    bench/match.py --threads 2 4 --base 5 --inc 0.05
"""

import argparse
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
import speedsuite  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
OUT = os.path.join(ROOT, "build-bench", "out")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--engine", default=os.path.join(ROOT, "build", "varnolt"))
    ap.add_argument("--threads", type=int, nargs="+", default=[2, 4, 8])
    ap.add_argument("--rounds", type=int, default=1, help="times each position is played with both colours")
    ap.add_argument("--hash", type=int, default=128)
    ap.add_argument("--base", type=float, default=10.0)
    ap.add_argument("--inc", type=float, default=0.1)
    ap.add_argument("--referee", default="/usr/games/stockfish")
    args = ap.parse_args()

    os.makedirs(OUT, exist_ok=True)
    fens = os.path.join(OUT, "suite-openings.fen")
    with open(fens, "w") as f:
        for _ in range(args.rounds):
            f.write("\n".join(speedsuite.positions()) + "\n")

    common = [f"Hash={args.hash}", "OwnBook=false", "Ponder=false"]
    table = []
    for n in args.threads:
        command = [sys.executable, os.path.join(ROOT, "tools", "match.py"), "--engine", args.engine,
                   "--opponent", args.engine, "--referee", args.referee, "--fens", fens, "--concurrency", "1",
                   "--base", str(args.base), "--inc", str(args.inc), "--out", OUT,
                   "--resign-moves", "4", "--resign-score", "1000",
                   "--draw-moves", "8", "--draw-score", "10", "--draw-after", "40"]
        for o in [f"Threads={n}"] + common:
            command += ["--engine-option", o]
        for o in ["Threads=1"] + common:
            command += ["--opponent-option", o]
        print(f"== {n} threads against 1", flush=True)
        run = subprocess.run(command, stdout=subprocess.PIPE, text=True)
        summary = [l for l in run.stdout.splitlines() if not l.startswith("game ")]
        print("\n".join(summary), flush=True)
        result = next((l for l in summary if l.startswith("Varnolt: +")), "Varnolt: no games")
        faults = sum(int(x) for l in summary if l.startswith("Varnolt ") and "   opponent" in l
                     for x in re.findall(r"Varnolt [a-z ]+: (\d+)", l))
        faults += sum(int(x) for l in summary for x in re.findall(r"^set-up failures: (\d+)", l))
        table.append((n, result[len("Varnolt: "):], faults))

    print()
    print(f"threads against 1, {args.base:g} s + {args.inc:g} s, Hash {args.hash}")
    for n, result, faults in table:
        print(f"{n:3d}  {result}   faults {faults}")


if __name__ == "__main__":
    main()
