#!/usr/bin/env python3
"""The speed of this build against another one (the previous main, say), paired and interleaved.

Each run starts both programs one after the other, in alternating order, on the same work, and
takes the ratio new / old of their speeds; the figures are the median of those ratios, so the drift
of a busy machine falls on both sides of each pair, and the ratio of the two sides' best speeds,
the runs least disturbed by other work. Two kinds of work:
  - search: `varnolt bench DEPTH` (nodes per second from its last line, "N nodes M nps"); the
    node counts of the two must agree unless --allow-tree-change is given;
  - perft: the console's perft of the start position (depth 6) and of a castling-rich middle game
    (depth 5), nodes per second from the console's own time.

Usage:
  bench/paired.py OLD NEW [--runs 5] [--depth 8] [--work search,perft]
  bench/paired.py --ref REV NEW ...     builds REV (a commit, "main~1", ...) into a scratch folder first

Exits 1 when a median ratio is below --min (default 0, so it only reports).
"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from consoleperft import perft_nps  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

PERFT = [
    ("start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6, 119060324),
    ("kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5, 193690690),
]


def build_ref(ref, scratch):
    tree = os.path.join(scratch, "tree")
    subprocess.run(["git", "-C", ROOT, "worktree", "add", "--detach", tree, ref], check=True,
                   stdout=subprocess.DEVNULL)
    try:
        subprocess.run(["cmake", "-S", tree, "-B", os.path.join(scratch, "build"), "-DCMAKE_BUILD_TYPE=Release",
                        "-DVARNOLT_TESTS=OFF"], check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", os.path.join(scratch, "build"), "-j"], check=True,
                       stdout=subprocess.DEVNULL)
    finally:
        subprocess.run(["git", "-C", ROOT, "worktree", "remove", "--force", tree], check=False)
    return os.path.join(scratch, "build", "varnolt")


def search_speed(binary, depth):
    out = subprocess.run([binary, "bench", str(depth)], capture_output=True, text=True, check=True).stdout
    m = re.search(r"^(\d+) nodes (\d+) nps$", out.strip().splitlines()[-1])
    assert m, out
    return int(m.group(1)), int(m.group(2))


def pair(name, runs, measure):
    """measure(which) -> speed; which is 'old' or 'new'. Prints each pair, then the best speed of
    each side with their ratio and the median of the pairs' ratios; returns the median ratio."""
    ratios = []
    speeds = {"old": [], "new": []}
    for run in range(runs):
        order = ("old", "new") if run % 2 == 0 else ("new", "old")
        speed = {which: measure(which) for which in order}
        for which in order:
            speeds[which].append(speed[which])
        ratios.append(speed["new"] / speed["old"])
        print(f"  {name} run {run + 1}: old {speed['old'] / 1e6:.3f} M/s, new {speed['new'] / 1e6:.3f} M/s, "
              f"ratio {ratios[-1]:.4f}", flush=True)
    median = statistics.median(ratios)
    best_old, best_new = max(speeds["old"]), max(speeds["new"])
    print(f"{name}: best old {best_old / 1e6:.3f} M/s, best new {best_new / 1e6:.3f} M/s, "
          f"ratio of the bests {best_new / best_old:.4f}; median ratio new/old {median:.4f} over {runs} pairs",
          flush=True)
    return median


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("old", nargs="?")
    parser.add_argument("new")
    parser.add_argument("--ref")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--depth", type=int, default=8)
    parser.add_argument("--work", default="search,perft")
    parser.add_argument("--min", type=float, default=0.0)
    parser.add_argument("--allow-tree-change", action="store_true")
    args = parser.parse_args()
    if (args.old is None) == (args.ref is None):
        parser.error("give either OLD or --ref REV")

    with tempfile.TemporaryDirectory() as scratch:
        binaries = {"old": build_ref(args.ref, scratch) if args.ref else args.old, "new": args.new}
        medians = []
        work = args.work.split(",")
        if "search" in work:
            counts = {}

            def measure(which):
                nodes, nps = search_speed(binaries[which], args.depth)
                counts.setdefault(which, nodes)
                if counts[which] != nodes:
                    sys.exit(f"{which}: bench {args.depth} gave {nodes} nodes, then {counts[which]}")
                return nps

            medians.append(pair(f"bench {args.depth}", args.runs, measure))
            if counts["old"] != counts["new"] and not args.allow_tree_change:
                sys.exit(f"the trees differ: old {counts['old']} nodes, new {counts['new']}")
            print(f"bench {args.depth} nodes: old {counts['old']}, new {counts['new']}")
        if "perft" in work:
            for name, fen, depth, expected in PERFT:
                medians.append(pair(f"perft {name} {depth}", args.runs,
                                    lambda which: perft_nps(binaries[which], fen, depth, expected)))
    if min(medians) < args.min:
        sys.exit(f"a median ratio is below {args.min}")


if __name__ == "__main__":
    main()
