#!/usr/bin/env python3
"""Strict-clock self-play: time forfeits and the worst move against the clock, for Varnolt and for
toga2 played the same way in the same run as the peer.

Each engine plays itself with the project's match script (no lag forgiven) at three controls:
1 s + 0.1 s, 2 s sudden death, and 40 moves in 20 s repeating. For each it prints the forfeits
per games played (both sides of every game count) and the worst move: how far past its clock a
move went (positive), or the least time a move left on it (negative).

    bench/clock.py --games 100 --concurrency 7
"""

import argparse
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
MATCH = os.path.join(ROOT, "tools", "match.py")

CONTROLS = [("1s+0.1s", ["--base", "1", "--inc", "0.1"]),
            ("2s sudden death", ["--base", "2", "--inc", "0"]),
            ("40 moves in 20s", ["--base", "20", "--inc", "0", "--movestogo", "40"])]


def run(engine, control, args):
    cmd = [sys.executable, MATCH, "--engine", engine, "--opponent", engine,
           "--opponent-option", "Hash=16", "--games", str(args.games), "--concurrency", str(args.concurrency),
           "--seed", str(args.seed), "--out", args.out] + control
    if engine == args.varnolt and args.overhead is not None:
        cmd += ["--engine-option", f"Move Overhead={args.overhead}",
                "--opponent-option", f"Move Overhead={args.overhead}"]
    out = subprocess.run(cmd, capture_output=True, text=True).stdout
    played = int(re.search(r", (\d+) games in", out).group(1))
    forfeits = sum(int(x) for x in re.search(r"Varnolt time forfeits: (\d+)\s+opponent time forfeits: (\d+)", out).groups())
    worst = []
    for m in re.finditer(r"worst move: (left )?([0-9.]+) ms", out):
        worst.append(-float(m.group(2)) if m.group(1) else float(m.group(2)))
    faults = sum(int(x) for x in re.findall(r"(?:illegal moves|crashes|hangs): (\d+)", out))
    return played, forfeits, max(worst) if worst else float("nan"), faults


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--varnolt", default=os.path.join(ROOT, "build", "varnolt"))
    p.add_argument("--peer", default="/usr/games/toga2")
    p.add_argument("--games", type=int, default=100)
    p.add_argument("--concurrency", type=int, default=7)
    p.add_argument("--seed", type=int, default=20261222)
    p.add_argument("--overhead", type=int, default=None, help="Move Overhead for Varnolt (default: its own)")
    p.add_argument("--out", default=os.path.join(ROOT, "build-bench", "out"))
    args = p.parse_args()
    args.varnolt = os.path.abspath(args.varnolt)
    os.makedirs(args.out, exist_ok=True)
    print(f"{'control':18} {'engine':8} {'forfeits/games':>15} {'worst move vs clock':>22} {'other faults':>13}")
    for name, control in CONTROLS:
        for engine in (args.varnolt, args.peer):
            played, forfeits, worst, faults = run(engine, control, args)
            print(f"{name:18} {os.path.basename(engine):8} {forfeits:>7}/{played:<7} {worst:>+18.1f} ms {faults:>13}",
                  flush=True)


if __name__ == "__main__":
    main()
