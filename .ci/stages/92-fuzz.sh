#!/usr/bin/env bash
# == Fuzzing, 15 seconds a target
# shellcheck source=.ci/lib.sh
source "$(dirname "$0")/../lib.sh"
FUZZ_SEED=1 tests/fuzz/run.sh 15 fuzzfen fuzzbook fuzzuci fuzzconsole fuzztablebase
