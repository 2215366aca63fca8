#!/usr/bin/env bash
# == ARM: the cross build with Debian's arm64 Fathom, its package against the native one
# shellcheck source=.ci/lib.sh
source "$(dirname "$0")/../lib.sh"
build_cross build-aarch64 aarch64-linux-gnu
build_native
deb=$(build_pgo && package_deb build-pgo)
armdeb=$(package_deb build-aarch64)
dpkg-deb --info "$armdeb"
[ "$(dpkg-deb -f "$armdeb" Architecture)" = arm64 ]
# The cross package states the native package's library dependencies (dpkg-shlibdeps knows no
# arm64 C++ library here): the same, the table library's among them, and the ARM binary asks for
# no newer library versions.
native_depends=$(dpkg-deb -f "$deb" Depends)
grep -q 'libfathom1' <<<"$native_depends" || { echo "the native package does not depend on libfathom1"; exit 1; }
[ "$(dpkg-deb -f "$armdeb" Depends)" = "$native_depends" ] ||
  { echo "arm64 Depends differ from the amd64 ones: $native_depends"; exit 1; }
aarch64-linux-gnu-objdump -p build-aarch64/varnolt | sed -n 's/^\s*NEEDED\s*//p' | tee "$scratch/needed"
if grep -Ev '^(libc\.so\.6|libm\.so\.6|libgcc_s\.so\.1|libstdc\+\+\.so\.6|libfathom\.so\.1)$' "$scratch/needed"; then exit 1; fi
grep -qx 'libfathom\.so\.1' "$scratch/needed" || { echo "the ARM program is without the tables"; exit 1; }
newest() { aarch64-linux-gnu-objdump -T build-aarch64/varnolt | grep -o "$1_[0-9.]*" | sort -Vu | tail -n 1; }
for v in GLIBC GLIBCXX; do
  native=$(objdump -T build/varnolt | grep -o "${v}_[0-9.]*" | sort -Vu | tail -n 1)
  arm=$(newest "$v")
  echo "newest $v: arm64 $arm, amd64 $native"
  [ "$(printf '%s\n%s\n' "$arm" "$native" | sort -V | tail -n 1)" = "$native" ] || { echo "arm64 needs $arm"; exit 1; }
done
lintian --fail-on error "$armdeb"
