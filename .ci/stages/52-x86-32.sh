#!/usr/bin/env bash
# == 32-bit x86 Linux: the cross build, the signature and the Hash limit under qemu-i386
source "$(dirname "$0")/../lib.sh"
build_cross build-i686 i686-linux-gnu
bench_emulated "qemu-i386 -L /usr/i686-linux-gnu" build-i686/varnolt
hash_limit_emulated "qemu-i386 -L /usr/i686-linux-gnu" build-i686/varnolt
