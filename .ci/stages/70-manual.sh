#!/usr/bin/env bash
# == Manual page
# shellcheck source=.ci/lib.sh
source "$(dirname "$0")/../lib.sh"
warnings=$(groff -ww -man -z doc/varnolt.6 2>&1)
[ -z "$warnings" ] || { echo "$warnings"; exit 1; }
MANWIDTH=80 man -l doc/varnolt.6 >"$scratch/man.out"
grep -q '^SYNOPSIS' "$scratch/man.out" && grep -q '^CONSOLE COMMANDS' "$scratch/man.out"
