#!/usr/bin/env bash
# == Windows: Fathom from Debian's source built with MinGW, the program with the tables, its zip
# shellcheck source=.ci/lib.sh
source "$(dirname "$0")/../lib.sh"
build_windows
grep -q '^FATHOM_LIBRARY:FILEPATH=.*/build-fathom-mingw/prefix/lib/libfathom\.a$' build-windows/CMakeCache.txt ||
  { echo "the Windows build did not find the MinGW Fathom"; exit 1; }
WINEDEBUG=-all WINEPREFIX="$scratch/wine" wine build-windows/varnolt.exe --version | tr -d '\r' | tee "$scratch/version"
# Wine's server outlives the program a while: it ends now, before its folder goes.
WINEPREFIX="$scratch/wine" wineserver -k || true
grep -qx 'Syzygy tablebases: built in (Fathom)' "$scratch/version" || { echo "varnolt.exe is without the tables"; exit 1; }
# Statically linked: varnolt.exe needs only the DLLs every Windows has, none of MinGW's.
x86_64-w64-mingw32-objdump -p build-windows/varnolt.exe | sed -n 's/^\s*DLL Name: //p' | sort | tee "$scratch/dlls"
if grep -Eiv '^(kernel32|advapi32|msvcrt|user32)\.dll$' "$scratch/dlls"; then
  echo "varnolt.exe needs the DLLs above"; exit 1
fi
(cd build-windows && rm -f varnolt-*.zip && cpack -G ZIP >/dev/null)
zip=$(ls build-windows/varnolt-*-win64.zip)
python3 -m zipfile -l "$zip"
# The program, its two texts and the licence of the table library linked into it.
[ "$(python3 -c 'import sys, zipfile; print(" ".join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))' "$zip")" = \
  "COPYING Fathom-LICENSE.txt README.md varnolt.exe" ] ||
  { echo "the zip should hold varnolt.exe, README.md, COPYING and Fathom-LICENSE.txt"; exit 1; }
