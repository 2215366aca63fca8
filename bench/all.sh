#!/bin/sh
# Every speed figure of the engine in one run, each against its peer measured in the same run
# (medians of paired ratios; this machine's speed drifts too much to compare figures taken at
# different moments):
#   1. perft nodes per second against the outside engine's "go perft" (start position depth 6,
#      the castling-rich middle game depth 5, two Chess960 positions), bench/perft.py;
#   2. search nodes per second against toga2 and glaurung on the middle-game suite, the wall time
#      of the console speed test and the node signature, bench/search.sh.
#
#   bench/all.sh [binary] [perft-repetitions] [search-depth] [peer-movetime-ms] [speedtest-depth]
#
# Defaults: build/varnolt, 3 repetitions, depth 8, 500 ms, speedtest 10.
set -e
here=$(dirname "$0")
BIN=${1:-build/varnolt}
REPS=${2:-3}
echo "== perft"
python3 "$here/perft.py" "$BIN" "$REPS"
echo
echo "== search"
sh "$here/search.sh" "$BIN" "${3:-8}" "${4:-500}" "${5:-10}"
