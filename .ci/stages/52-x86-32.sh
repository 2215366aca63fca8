#!/usr/bin/env bash
# == 32-bit x86 Linux: the cross build, the signature and the Hash limit under qemu-i386, and natively
# shellcheck source=.ci/lib.sh
source "$(dirname "$0")/../lib.sh"
build_cross build-i686 i686-linux-gnu
bench_emulated "qemu-i386 -L /usr/i686-linux-gnu" build-i686/varnolt
hash_limit_emulated "qemu-i386 -L /usr/i686-linux-gnu" build-i686/varnolt
# The x86-64 kernel runs 32-bit programs itself, through the cross libraries' loader: the signature
# again, and a search on four threads (qemu-i386 runs one thread well, not several).
loader="/usr/i686-linux-gnu/lib/ld-linux.so.2 --library-path /usr/i686-linux-gnu/lib"
if $loader build-i686/varnolt --version >/dev/null 2>&1; then
  bench_emulated "$loader" build-i686/varnolt
  threads_search "$loader" build-i686/varnolt 12
else
  echo "this kernel does not run 32-bit x86 programs: the native checks are left out"
fi
