#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a fixed time from its seed corpus.
# Usage: tests/fuzz/run.sh [seconds-per-target] [target ...]
# Crashes are written to build-fuzz/crashes/<target>/; the script fails if any target fails.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzzfen fuzzbook fuzzuci fuzzconsole fuzztablebase)

CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNOLT_FUZZ=ON -DVARNOLT_TESTS=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]}" >/dev/null

status=0
for target in "${targets[@]}"; do
  corpus_seed="tests/fuzz/corpus/${target#fuzz}"
  work="build-fuzz/corpus/${target}"
  crashes="build-fuzz/crashes/${target}"
  mkdir -p "$work" "$crashes"
  dict=()
  [ -f "tests/fuzz/${target#fuzz}.dict" ] && dict=(-dict="tests/fuzz/${target#fuzz}.dict")
  echo "== ${target}: ${seconds}s"
  if ! (cd build-fuzz && ./"$target" -max_total_time="$seconds" -seed="${FUZZ_SEED:-0}" -timeout=20 -rss_limit_mb=4096 \
        -artifact_prefix="crashes/${target}/" -print_final_stats=1 "${dict[@]/#-dict=/-dict=../}" \
        "corpus/${target}" "../${corpus_seed}" </dev/null 2>"fuzz-${target}.log"); then
    echo "FAILED: ${target} (see build-fuzz/fuzz-${target}.log)"; tail -40 "build-fuzz/fuzz-${target}.log"; status=1
  fi
  grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "build-fuzz/fuzz-${target}.log" || true
done
exit $status
