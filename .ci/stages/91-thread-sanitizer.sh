#!/usr/bin/env bash
# == Thread-sanitizer build and the multi-thread suite
# shellcheck source=.ci/lib.sh
source "$(dirname "$0")/../lib.sh"
tests/run_tsan.sh
