#!/usr/bin/env python3
"""The WebAssembly build against the native one: "bench DEPTH" nodes per second of
`node build-wasm/varnolt.js` and of `build/varnolt`, in the same run, and what the way "stop"
reaches a search costs.

Each run starts the programs one after the other, in alternating order, and takes the ratios of
their speeds; the figures are the medians of those ratios. The node counts must agree: the same
search everywhere.

What "stop" costs has two parts, each measured here:
- Asyncify's instrumentation of every function that can be on the stack when the program waits
  for input (the search among them): the build with it against one without it
  (-DVARNOLT_WASM_ASYNCIFY=OFF, which cannot read input during a search), by "bench", which never
  looks at its input.
- The yields themselves: a UCI search through the module, with the time spent outside the program
  (the unwind, one turn of node's event loop and the rewind) measured around each yield.

    bench/wasm.py [--native build/varnolt] [--wasm build-wasm/varnolt.js]
                  [--plain build-wasm-plain/varnolt.js] [--runs 5] [--depth 8]
"""
import argparse
import json
import os
import re
import statistics
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# A UCI search through the module under node, each yield timed from its start to its resumption.
YIELD_SCRIPT = r"""
const factory = require(process.argv[1]);
const lines = [];
let yields = 0, outside = 0, started = 0;
const program = { arguments: [], print: (l) => { lines.push(l); if (l.startsWith('bestmove')) done(); }, printErr: () => {} };
factory(program);
const input = program.varnoltInput;
const turn = input.nextTurn;
input.nextTurn = (resume) => {
  const t = performance.now();
  turn(() => { yields++; outside += performance.now() - t; resume(); });
};
function done() {
  const total = performance.now() - started;
  const info = lines.filter((l) => / nodes /.test(l)).pop();
  const nodes = Number(/ nodes (\d+)/.exec(info)[1]);
  console.log(JSON.stringify({ total, yields, outside, nodes }));
  process.exit(0);
}
program.sendLine('position startpos');
started = performance.now();
program.sendLine('go depth ' + process.argv[2]);
"""


def bench(command, depth):
    out = subprocess.run(command + ["bench", str(depth)], capture_output=True, text=True, check=True).stdout
    m = re.search(r"^(\d+) nodes (\d+) nps$", out.strip().splitlines()[-1])
    assert m, out
    return int(m.group(1)), int(m.group(2))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--native", default=os.path.join(ROOT, "build", "varnolt"))
    parser.add_argument("--wasm", default=os.path.join(ROOT, "build-wasm", "varnolt.js"))
    parser.add_argument("--plain", default=os.path.join(ROOT, "build-wasm-plain", "varnolt.js"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--depth", type=int, default=8)
    parser.add_argument("--search-depth", type=int, default=11, help="depth of the UCI search that times the yields")
    args = parser.parse_args()

    programs = {"native": [args.native], "wasm": ["node", args.wasm]}
    if os.path.exists(args.plain):
        programs["wasm without Asyncify"] = ["node", args.plain]
    names = list(programs)
    speeds = {name: [] for name in names}
    nodes = {}
    for run in range(args.runs):
        order = names if run % 2 == 0 else names[::-1]
        for name in order:
            n, nps = bench(programs[name], args.depth)
            nodes.setdefault(name, n)
            if n != nodes[name]:
                sys.exit(f"{name}: {n} nodes, then {nodes[name]}")
            speeds[name].append(nps)
    if len(set(nodes.values())) != 1:
        sys.exit(f"the node counts differ: {nodes}")
    print(f"bench {args.depth}: {nodes['native']} nodes in every build, {args.runs} runs")
    for name in names:
        ratios = [s / n for s, n in zip(speeds[name], speeds["native"])]
        print(f"  {name:24} median {statistics.median(speeds[name]):>9.0f} nps, "
              f"{statistics.median(ratios):.3f} of native")
    if "wasm without Asyncify" in speeds:
        ratios = [a / p for a, p in zip(speeds["wasm"], speeds["wasm without Asyncify"])]
        print(f"  Asyncify's instrumentation: wasm / wasm without Asyncify = {statistics.median(ratios):.3f}")

    out = subprocess.run(["node", "-e", YIELD_SCRIPT, args.wasm, str(args.search_depth)],
                         capture_output=True, text=True, check=True).stdout
    y = json.loads(out.strip().splitlines()[-1])
    print(f"UCI search to depth {args.search_depth} through the module: {y['nodes']} nodes in {y['total']:.0f} ms, "
          f"{y['yields']} yields ({y['yields'] / y['total'] * 1000:.0f} a second), {y['outside']:.1f} ms outside the "
          f"program: {100 * y['outside'] / y['total']:.2f}% of the search, "
          f"{1000 * y['outside'] / max(1, y['yields']):.0f} us a yield")


if __name__ == "__main__":
    main()
