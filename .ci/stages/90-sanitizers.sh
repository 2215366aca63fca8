#!/usr/bin/env bash
# == Sanitizer build and the whole test suite
# shellcheck source=.ci/lib.sh
source "$(dirname "$0")/../lib.sh"
tests/run_sanitized.sh
