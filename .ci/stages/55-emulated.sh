#!/usr/bin/env bash
# == Windows and ARM programs under wine and qemu against the native one, the tables among it all
# shellcheck source=.ci/lib.sh
source "$(dirname "$0")/../lib.sh"
build_native
build_windows
build_cross build-aarch64 aarch64-linux-gnu
tests/platform/run.py --native build/varnolt --windows build-windows/varnolt.exe --arm build-aarch64/varnolt
