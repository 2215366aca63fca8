#!/usr/bin/env bash
# == The Makefile: the engine built to a path of the caller's, and the signature
# shellcheck source=.ci/lib.sh
source "$(dirname "$0")/../lib.sh"
make -j BUILD="$scratch/make" EXE="$scratch/make-out/varnolt" >/dev/null
"$scratch/make-out/varnolt" --version | head -n 1
make BUILD="$scratch/make" bench | tail -n 1 | tee "$scratch/make-bench.out"
grep -Eqx '1104255 nodes [0-9]+ nps' "$scratch/make-bench.out"
