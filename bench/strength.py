#!/usr/bin/env python3
"""Calibration of the strength levels (UCI_LimitStrength with UCI_Elo) on a measured scale.

Each level from 1400 up is played against Stockfish limited to the same UCI_Elo, at 10 s + 0.1 s
from distinct openings, with the project's match script: a score near 50% means the level holds.
Below Stockfish's lowest level the scale is extended by matches of Varnolt's own levels against
each other, 200 points apart: each lower level's rating is the one above it plus the Elo
difference measured between them. Printed: the table of levels, scores, Elo differences with
their 95% intervals, and the rating each level measured at.

    bench/strength.py --games 100 --concurrency 6
"""

import argparse
import os
import re
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
MATCH = os.path.join(ROOT, "tools", "match.py")


def match(args, level, opponent_level=None):
    """Varnolt at `level` against Stockfish at the same level, or against Varnolt at opponent_level."""
    cmd = [sys.executable, MATCH, "--engine", args.engine, "--games", str(args.games),
           "--concurrency", str(args.concurrency), "--base", str(args.base), "--inc", str(args.inc),
           "--seed", str(args.seed), "--out", args.out,
           "--engine-option", "UCI_LimitStrength=true", "--engine-option", f"UCI_Elo={level}"]
    if opponent_level is None:
        cmd += ["--opponent", args.stockfish, "--elo", str(level)]
    else:
        cmd += ["--opponent", args.engine, "--opponent-option", "Hash=16",
                "--opponent-option", "UCI_LimitStrength=true", "--opponent-option", f"UCI_Elo={opponent_level}"]
    out = subprocess.run(cmd, capture_output=True, text=True).stdout
    m = re.search(r"Varnolt: \+(\d+) =(\d+) -(\d+), score ([0-9.]+)%, Elo (\S+) \[(\S+), (\S+)\]", out)
    if not m:
        return None, out
    w, d, l = (int(x) for x in m.groups()[:3])
    return {"wins": w, "draws": d, "losses": l, "score": float(m.group(4)), "elo": m.group(5),
            "lo": m.group(6), "hi": m.group(7)}, out


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--engine", default=os.path.join(ROOT, "build", "varnolt"))
    p.add_argument("--stockfish", default="/usr/games/stockfish")
    p.add_argument("--games", type=int, default=100)
    p.add_argument("--concurrency", type=int, default=6)
    p.add_argument("--base", type=float, default=10.0)
    p.add_argument("--inc", type=float, default=0.1)
    p.add_argument("--seed", type=int, default=20261222)
    p.add_argument("--anchors", default="1400,1600,1800", help="levels played against Stockfish")
    p.add_argument("--below", default="1200,1000", help="levels chained down from the lowest anchor")
    p.add_argument("--parallel", type=int, default=1, help="matches run at once")
    p.add_argument("--out", default=os.path.join(ROOT, "build-bench", "out"))
    args = p.parse_args()
    args.engine = os.path.abspath(args.engine)
    os.makedirs(args.out, exist_ok=True)
    anchors = [int(x) for x in args.anchors.split(",") if x]
    below = [int(x) for x in args.below.split(",") if x]
    chain = [(lvl, prev) for lvl, prev in zip(below, [anchors[0]] + below[:-1])]

    jobs = [(lvl, None) for lvl in anchors] + chain
    with ThreadPoolExecutor(max_workers=args.parallel) as pool:
        results = list(pool.map(lambda job: match(args, *job), jobs))

    rating = {}
    print(f"{'level':>6} {'opponent':>22} {'games':>6} {'+/=/-':>12} {'score':>7} {'Elo diff [95%]':>22} {'measured':>9}")
    for (lvl, opp), (res, out) in zip(jobs, results):
        if res is None:
            print(f"{lvl:>6}: the match failed\n{out}")
            continue
        diff = float(res["elo"])
        base = lvl if opp is None else rating.get(opp, float("nan"))
        rating[lvl] = base + diff
        who = f"Stockfish UCI_Elo {lvl}" if opp is None else f"Varnolt level {opp}"
        games = res["wins"] + res["draws"] + res["losses"]
        print(f"{lvl:>6} {who:>22} {games:>6} {res['wins']:>4}/{res['draws']}/{res['losses']:<4} {res['score']:>6.1f}% "
              f"{res['elo']:>7} [{res['lo']}, {res['hi']}] {rating[lvl]:>9.0f}", flush=True)
    line = "  ".join(f"{lvl}->{rating[lvl]:.0f}" for lvl in sorted(rating))
    print(f"scale (level -> measured): {line}")


if __name__ == "__main__":
    main()
