#!/usr/bin/env bash
# Builds the program and the whole test suite with AddressSanitizer and UndefinedBehaviorSanitizer
# (every finding is fatal) in build-asan/ and runs ctest there.
# Usage: tests/run_sanitized.sh [ctest arguments ...]
# The whole suite runs here; what it skips is skipped in the ordinary build too (VARNOLT_SLOW),
# except the two resident-memory tests, which mean nothing under the address sanitizer and skip
# themselves when built with it. VARNOLT_SANITIZED=1 is exported for any test that would be too
# slow under the sanitizers; none needs it at present.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${VARNOLT_JOBS:-4}"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNOLT_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$jobs" >/dev/null

export VARNOLT_SANITIZED=1
# Any finding stops the process with a report; leaks count as findings too.
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
ctest --test-dir build-asan --output-on-failure -j"$jobs" "$@"
