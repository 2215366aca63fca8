#!/usr/bin/env bash
# == Thread-sanitizer build and the multi-thread suite
source "$(dirname "$0")/../lib.sh"
tests/run_tsan.sh
