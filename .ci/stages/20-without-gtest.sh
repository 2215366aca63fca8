#!/usr/bin/env bash
# == Without GoogleTest: the tests refuse to configure, by default they are left out; the source lists
# shellcheck source=.ci/lib.sh
source "$(dirname "$0")/../lib.sh"
if cmake -S . -B "$scratch/tests" -DVARNOLT_TESTS=ON -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >"$scratch/tests.log" 2>&1; then
  echo "configuring the tests without GoogleTest succeeded"; exit 1
fi
grep -q libgtest-dev "$scratch/tests.log" || { cat "$scratch/tests.log"; exit 1; }
# With VARNOLT_TESTS left to its default, a machine without GoogleTest builds the engine alone,
# from the sources CMakeLists.txt names: here a copy of the tree with a stray file under src/ that
# does not compile, which the build leaves alone.
mkdir "$scratch/tree"
git ls-files -z | xargs -0 cp --parents -t "$scratch/tree"
printf '#error "a stray file, in no source list"\n' >"$scratch/tree/src/engine/Stray.cpp"
cmake -S "$scratch/tree" -B "$scratch/engine" -DCMAKE_BUILD_TYPE=Release -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >"$scratch/engine.log"
grep -q 'VARNOLT_TESTS' "$scratch/engine/CMakeCache.txt"
[ "$(sed -n 's/^VARNOLT_TESTS:BOOL=//p' "$scratch/engine/CMakeCache.txt")" = OFF ] ||
  { echo "VARNOLT_TESTS is on by default without GoogleTest"; exit 1; }
cmake --build "$scratch/engine" -j >/dev/null
# And every source of the tree is in a list: the native build compiles each but WebAssembly's own.
python3 - "$scratch/engine/compile_commands.json" "$scratch/tree" <<'PY'
import json, os, subprocess, sys
compiled = {os.path.relpath(e["file"], sys.argv[2]) for e in json.load(open(sys.argv[1]))}
tracked = set(subprocess.run(["git", "ls-files", "src/*.cpp"], capture_output=True, text=True, check=True).stdout.split())
missing = sorted(tracked - compiled - {"src/platform/PlatformEmscripten.cpp"})
if missing or "src/engine/Stray.cpp" in compiled:
    sys.exit("sources in no list of CMakeLists.txt: " + " ".join(missing) if missing else "the stray file was compiled")
print(f"{len(compiled)} sources compiled, each named in CMakeLists.txt; the stray file left alone")
PY
[ ! -e "$scratch/engine/varnolt_unittest" ] || { echo "the tests were built without GoogleTest"; exit 1; }
printf 'uci\nquit\n' | "$scratch/engine/varnolt" >"$scratch/engine.out"
grep -qx uciok "$scratch/engine.out"
# And with GoogleTest there, the default is on.
cmake -S . -B "$scratch/default" >/dev/null
[ "$(sed -n 's/^VARNOLT_TESTS:BOOL=//p' "$scratch/default/CMakeCache.txt")" = ON ] ||
  { echo "VARNOLT_TESTS is off by default though GoogleTest is installed"; exit 1; }
