#!/usr/bin/env bash
# == Stress run of both front ends
# shellcheck source=.ci/lib.sh
source "$(dirname "$0")/../lib.sh"
tests/stress/stress.py --lines 5000 --seed 20261222
