#!/usr/bin/env bash
# == Release build and the whole test suite (the README's test command)
# shellcheck source=.ci/lib.sh
source "$(dirname "$0")/../lib.sh"
command=$(grep -m 1 '^cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVARNOLT_TESTS=ON && .*ctest ' README.md)
[ -n "$command" ] || { echo "the README names no test command"; exit 1; }
echo "$command"
bash -c "$command"
