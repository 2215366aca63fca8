# shellcheck shell=bash
# Sourced by every stage: strict mode, the top of the tree as the working folder, a scratch folder
# removed at the end, and the builds that more than one stage uses. Each build is configured the
# same way wherever it is made, so a stage that finds it made by an earlier one only checks that
# it is up to date.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# CI has the Syzygy test tables (../shared/data/syzygy) and the probing library: a tablebase test
# that would skip without them fails there instead.
if [ "${CI:-}" = true ]; then export VARNOLT_REQUIRE_SYZYGY=1; fi

# The README's test command configures build/ this way.
build_native() {
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVARNOLT_TESTS=ON >/dev/null && cmake --build build -j >/dev/null
}

# The profile-guided build the Debian package is made from.
build_pgo() {
  cmake -S . -B build-pgo -DCMAKE_BUILD_TYPE=Release -DVARNOLT_TESTS=OFF -DVARNOLT_PGO=ON >/dev/null &&
    cmake --build build-pgo -j >/dev/null
}

# The table library for Windows: Debian's source of Fathom, compiled with MinGW into
# build-fathom-mingw/prefix (packaging/fathom-mingw.sh).
fathom_mingw_prefix=build-fathom-mingw/prefix
build_fathom_mingw() {
  packaging/fathom-mingw.sh build-fathom-mingw
}

# The Windows program, profile-guided too (its training run goes under wine), with the tables.
build_windows() {
  build_fathom_mingw
  cmake -S . -B build-windows --toolchain cmake/x86_64-w64-mingw32.cmake -DCMAKE_BUILD_TYPE=Release \
    -DVARNOLT_TESTS=OFF -DVARNOLT_PGO=ON -DVARNOLT_FATHOM_ROOT="$PWD/$fathom_mingw_prefix" >/dev/null &&
    cmake --build build-windows -j >/dev/null
}

# A Linux cross build: build_cross FOLDER TOOLCHAIN.
build_cross() {
  cmake -S . -B "$1" --toolchain "cmake/$2.cmake" -DCMAKE_BUILD_TYPE=Release -DVARNOLT_TESTS=OFF >/dev/null &&
    cmake --build "$1" -j >/dev/null
}

# The Debian package of a build folder, made again when the program is newer; prints its path.
package_deb() {
  local deb
  deb=$(find "$1" -maxdepth 1 -name 'varnolt_*.deb' | head -n 1)
  if [ -z "$deb" ] || [ "$1/varnolt" -nt "$deb" ]; then
    (cd "$1" && rm -f varnolt_*.deb && cpack -G DEB >/dev/null)
    deb=$(find "$1" -maxdepth 1 -name 'varnolt_*.deb' | head -n 1)
  fi
  echo "$deb"
}

# "bench 5" of an emulated program gives the node signature: bench_emulated "EMULATOR WORDS" PROGRAM.
bench_emulated() {
  local started=$SECONDS
  # shellcheck disable=SC2086
  $1 "$2" bench 5 | tail -n 1 | tee "$scratch/bench.out"
  grep -Eqx '1104255 nodes [0-9]+ nps' "$scratch/bench.out" || { echo "$2 searches another tree"; exit 1; }
  echo "bench 5 under ${1%% *}: $((SECONDS - started)) s"
}

# A 32-bit program offers a transposition table of at most 2 GB, refuses a larger one with a
# message and searches on; a table of 1 GB, which the address space holds, is made (the memory
# free is not misread, whatever the machine has): hash_limit_emulated "EMULATOR WORDS" PROGRAM.
hash_limit_emulated() {
  # shellcheck disable=SC2086
  printf 'uci\nsetoption name Hash value 65536\nsetoption name Hash value 1024\nisready\nposition startpos\ngo depth 4\n' |
    $1 "$2" >"$scratch/hash.out" 2>&1
  if ! grep -qx 'option name Hash type spin default 16 min 1 max 2048' "$scratch/hash.out" ||
     ! grep -q 'Hash must be between 1 and 2048 megabytes' "$scratch/hash.out" ||
     grep -q 'cannot be allocated' "$scratch/hash.out" ||
     ! grep -q '^bestmove ' "$scratch/hash.out"; then
    cat "$scratch/hash.out"; echo "the 32-bit Hash limit"; exit 1
  fi
  echo "Hash: at most 2048 MB, 65536 refused, 1024 made, the search goes on"
}

# A search on four threads to a depth ends with a bestmove: threads_search "EMULATOR WORDS" PROGRAM DEPTH.
threads_search() {
  # shellcheck disable=SC2086
  coproc engine { timeout 120 $1 "$2" 2>&1; }
  printf 'setoption name Threads value 4\nsetoption name Hash value 256\nisready\nposition startpos moves e2e4 e7e5\ngo depth %s\n' \
    "$3" >&"${engine[1]}"
  local line found=false
  while read -r line <&"${engine[0]}"; do
    echo "$line" >>"$scratch/threads.out"
    if [[ $line == bestmove* ]]; then found=true; break; fi
  done
  printf 'quit\n' >&"${engine[1]}" || true
  # shellcheck disable=SC2154
  wait "$engine_PID" || true
  grep -E "^info score .* depth $3 " "$scratch/threads.out" | tail -n 1 | cut -c 1-100
  $found || { tail -n 5 "$scratch/threads.out"; echo "no bestmove of the search on four threads"; exit 1; }
}
