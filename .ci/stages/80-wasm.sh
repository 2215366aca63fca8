#!/usr/bin/env bash
# == WebAssembly: the build and the page, the signature under node, the module's and the page's tests
# shellcheck source=.ci/lib.sh
source "$(dirname "$0")/../lib.sh"
emcmake cmake -S . -B build-wasm -DCMAKE_BUILD_TYPE=Release -DVARNOLT_TESTS=OFF >/dev/null && cmake --build build-wasm -j >/dev/null
node build-wasm/varnolt.js bench 5 | tail -n 1 | tee "$scratch/wasm-bench.out"
grep -Eqx '1104255 nodes [0-9]+ nps' "$scratch/wasm-bench.out"
(cd web && npm ci --no-audit --no-fund --loglevel=error)
node --test web/test/engine.test.js web/test/page.test.js web/test/panels.test.js
echo "(screenshots in build-wasm/test-artifacts)"
