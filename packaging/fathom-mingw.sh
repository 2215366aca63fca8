#!/usr/bin/env bash
# Builds the Syzygy table library for the Windows program: Debian's source package of Fathom
# (fetched with "apt-get source fathom", which needs a deb-src entry for the archive; .ci/install.sh
# adds one), compiled with MinGW-w64 the way Debian compiles it for Linux, into a static library
# and its two headers:
#   FOLDER/prefix/lib/libfathom.a, FOLDER/prefix/include/tbprobe.h and tbconfig.h
# The Windows build finds them when configured with -DVARNOLT_FATHOM_ROOT=FOLDER/prefix, and links
# the library into varnolt.exe. Nothing of it enters the source tree.
# Usage: packaging/fathom-mingw.sh [FOLDER]      (default: build-fathom-mingw)
# Needs: dpkg-dev (dpkg-source) and g++-mingw-w64-x86-64-posix; no root.
set -euo pipefail
folder=$(realpath -m "${1:-build-fathom-mingw}")
cc=${VARNOLT_MINGW_CC:-x86_64-w64-mingw32-gcc-posix}
ar=${VARNOLT_MINGW_AR:-x86_64-w64-mingw32-gcc-ar-posix}
prefix="$folder/prefix"

# The version the archive offers; a library built from it before is kept.
version=$(apt-cache showsrc fathom 2>/dev/null | sed -n 's/^Version: //p' | sort -V | tail -n 1)
if [ -z "$version" ]; then
  echo "fathom-mingw.sh: the archive offers no source of fathom (a deb-src entry is needed: .ci/install.sh)" >&2
  exit 1
fi
stamp="$prefix/fathom-version"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$version" ] && [ -f "$prefix/lib/libfathom.a" ]; then
  echo "Fathom $version for MinGW: $prefix (built before)"
  exit 0
fi

rm -rf "$folder/source" "$prefix"
mkdir -p "$folder/source" "$prefix/lib" "$prefix/include"
(cd "$folder/source" && apt-get source -qq "fathom=$version" >/dev/null)
src=$(find "$folder/source" -mindepth 1 -maxdepth 1 -type d -name 'fathom-*' | head -n 1)
if [ -z "$src" ] || [ ! -f "$src/src/tbprobe.c" ]; then
  echo "fathom-mingw.sh: no src/tbprobe.c in the source package" >&2
  exit 1
fi

# Debian's own switches for the library (debian/rules): no threads of its own, no popcount
# instruction; optimised as a release build.
"$cc" -std=gnu99 -O2 -Wall -DTB_NO_THREADS -DTB_NO_HW_POP_COUNT -I"$src/src" -c "$src/src/tbprobe.c" \
  -o "$folder/tbprobe.o"
rm -f "$prefix/lib/libfathom.a"
"$ar" rcs "$prefix/lib/libfathom.a" "$folder/tbprobe.o"
cp "$src/src/tbprobe.h" "$src/src/tbconfig.h" "$prefix/include/"
mkdir -p "$prefix/share/doc/fathom" && cp "$src/LICENSE" "$prefix/share/doc/fathom/LICENSE"
echo "$version" >"$stamp"
echo "Fathom $version for MinGW: $prefix"
