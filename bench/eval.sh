#!/bin/sh
# Evaluation speed: builds the engine library in build-bench (Release) and a small bench program
# against it (bench/lib/eval_bench.cpp, built into build-bench/out), then prints evaluations per
# second with peers measured in the same run.
# Usage: bench/eval.sh [rounds]   (default 20000 rounds of the 96 suite positions)
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build-bench/out"
mkdir -p "$out"
cmake -S "$root" -B "$root/build-bench" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build-bench" -j4 --target varnolt_core >/dev/null
${CXX:-g++} -std=c++20 -O2 -DNDEBUG -fwrapv -I"$root/src" "$root/bench/lib/eval_bench.cpp" \
    "$root/build-bench/libvarnolt_core.a" -o "$out/eval_bench"
"$out/eval_bench" "${1:-20000}"
