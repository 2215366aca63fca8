#!/usr/bin/env bash
# == 32-bit ARM Linux (armhf): the cross build, the signature, the Hash limit and four threads under qemu-arm
# shellcheck source=.ci/lib.sh
source "$(dirname "$0")/../lib.sh"
build_cross build-armhf arm-linux-gnueabihf
bench_emulated "qemu-arm -L /usr/arm-linux-gnueabihf" build-armhf/varnolt
hash_limit_emulated "qemu-arm -L /usr/arm-linux-gnueabihf" build-armhf/varnolt
threads_search "qemu-arm -L /usr/arm-linux-gnueabihf" build-armhf/varnolt 10
