#!/usr/bin/env bash
# == Install to a scratch prefix and run the installed program
# shellcheck source=.ci/lib.sh
source "$(dirname "$0")/../lib.sh"
build_native
cmake --install build --prefix "$scratch/prefix"
(cd "$scratch/prefix" && find . -type f | sort)
for file in games/varnolt share/man/man6/varnolt.6.gz share/doc/varnolt/README.md share/doc/varnolt/COPYING \
            share/doc/varnolt/copyright share/doc/varnolt/changelog.gz; do
  [ -f "$scratch/prefix/$file" ] || { echo "not installed: $file"; exit 1; }
done
# A search reads the end of input, or a "quit" sent along, as the end: the host waits for the answer.
(printf 'uci\nisready\nposition startpos moves e2e4\ngo depth 4\n'; sleep 2; printf 'quit\n') |
  "$scratch/prefix/games/varnolt" >"$scratch/uci.out"
grep -qx uciok "$scratch/uci.out" && grep -q '^bestmove ' "$scratch/uci.out"
"$scratch/prefix/games/varnolt" --version
"$scratch/prefix/games/varnolt" bench | tail -n 1 | tee "$scratch/bench.out"
grep -Eqx '[0-9]+ nodes [0-9]+ nps' "$scratch/bench.out"
