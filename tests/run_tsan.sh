#!/usr/bin/env bash
# Builds the program and the test suite with ThreadSanitizer (clang) in build-tsan/ and runs the
# multi-thread part of the suite there: the searches on several threads inside the test process
# (ThreadsTest) and the scripted UCI sessions against the sanitized program (ThreadsProgramTest),
# with stop, ponderhit, quit and the end of input during them and the thread count changed
# between searches. Any report fails the run: the test process stops at the first one, and a
# sanitized program that reported exits with a status the sessions refuse.
# Usage: tests/run_tsan.sh [ctest arguments ...]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${VARNOLT_JOBS:-4}"
cxx="${VARNOLT_TSAN_CXX:-$(command -v clang++-14 || command -v clang++)}"

cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$cxx" -DVARNOLT_TSAN=ON \
  -DVARNOLT_TESTS=ON >/dev/null
cmake --build build-tsan -j"$jobs" >/dev/null

export VARNOLT_SANITIZED=1
export VARNOLT_TSAN=1
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:exitcode=66:second_deadlock_stack=1}"
ctest --test-dir build-tsan --output-on-failure --no-tests=error -j"$jobs" -R '^Threads' "$@"
