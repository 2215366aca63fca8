#!/usr/bin/env python3
"""What the emulators cost: "bench DEPTH" nodes per second of the Windows build under wine and of
the ARM build under qemu-aarch64, each against the native build in the same run.

Each run starts the native program and the emulated one one after the other, in alternating
order, and takes the ratio emulated / native of their speeds; the figure is the median of those
ratios, so the drift of a busy machine falls on both sides of each pair. The node counts must
agree with the native ones: the same search on every system. (The Windows program on real Windows
against the native Linux program cannot be measured here.)

    bench/emulated.py [--native build/varnolt] [--windows build-windows/varnolt.exe]
                      [--arm build-aarch64/varnolt] [--runs 5] [--depth 8]
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def bench(command, depth, env):
    out = subprocess.run(command + ["bench", str(depth)], capture_output=True, text=True, check=True, env=env).stdout
    m = re.search(r"^(\d+) nodes (\d+) nps$", out.strip().splitlines()[-1])
    assert m, out
    return int(m.group(1)), int(m.group(2))


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--native", default=os.path.join(ROOT, "build", "varnolt"))
    p.add_argument("--windows", default=os.path.join(ROOT, "build-windows", "varnolt.exe"))
    p.add_argument("--arm", default=os.path.join(ROOT, "build-aarch64", "varnolt"))
    p.add_argument("--arm-sysroot", default="/usr/aarch64-linux-gnu")
    p.add_argument("--runs", type=int, default=5)
    p.add_argument("--depth", type=int, default=8)
    args = p.parse_args()

    prefix = tempfile.mkdtemp(prefix="varnolt-wine-")
    try:
        env = dict(os.environ)
        wine_env = dict(env, WINEDEBUG="-all", WINEPREFIX=prefix)
        native = [os.path.abspath(args.native)]
        emulated = []
        if args.windows != "none":
            emulated.append(("Windows under wine", [shutil.which("wine"), os.path.abspath(args.windows)], wine_env))
            # The first start makes the wine prefix; it is not measured.
            subprocess.run(emulated[-1][1] + ["--version"], env=wine_env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, check=True)
        if args.arm != "none":
            emulated.append(("ARM under qemu", [shutil.which("qemu-aarch64"), "-L", args.arm_sysroot,
                                                os.path.abspath(args.arm)], env))

        bad = False
        for name, command, run_env in emulated:
            ratios, speeds = [], []
            for run in range(args.runs):
                order = [("native", native, env), (name, command, run_env)]
                if run % 2:
                    order.reverse()
                result = {who: bench(cmd, args.depth, e) for who, cmd, e in order}
                (n_nodes, n_nps), (e_nodes, e_nps) = result["native"], result[name]
                if n_nodes != e_nodes:
                    print(f"{name}: {e_nodes} nodes, native {n_nodes}: not the same search")
                    bad = True
                ratios.append(e_nps / n_nps)
                speeds.append((n_nps, e_nps))
                print(f"  run {run + 1}: native {n_nps} nps, {name} {e_nps} nps, ratio {e_nps / n_nps:.3f}",
                      flush=True)
            native_median = statistics.median(s[0] for s in speeds)
            emulated_median = statistics.median(s[1] for s in speeds)
            print(f"{name}: bench {args.depth}, {result['native'][0]} nodes; median native {native_median:.0f} nps, "
                  f"{name} {emulated_median:.0f} nps; median ratio {statistics.median(ratios):.3f} "
                  f"(min {min(ratios):.3f}, max {max(ratios):.3f}, {args.runs} runs)", flush=True)
    finally:
        shutil.rmtree(prefix, ignore_errors=True)
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
