#!/usr/bin/env bash
# Installs, as root, the Debian packages that CI's stages need and a fresh machine lacks, and sets up
# what the Windows and ARM builds with tables need from the package archive: the arm64 architecture
# (for libfathom-dev:arm64) and the source archive of the suites already in use (for "apt-get
# source fathom", which the Windows build compiles with MinGW). Does nothing when all is there, so
# that the stages after it can run as any user.
set -euo pipefail

packages=(
  # the native build, its tests and the tables
  cmake g++ make libgtest-dev libfathom-dev fathom python3 stockfish polyglot gnuchess-book
  # sanitizers and fuzzing
  clang-14 libclang-rt-14-dev
  # packaging and the manual page
  dpkg-dev file groff-base man-db lintian
  # Windows: the compiler, wine, and the source of the table library
  g++-mingw-w64-x86-64-posix wine wine64
  # ARM and 32-bit Linux, run under qemu
  g++-aarch64-linux-gnu libfathom-dev:arm64 g++-i686-linux-gnu g++-arm-linux-gnueabihf qemu-user
  # WebAssembly and the page (node and npm below)
  emscripten chromium
)

as_root() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "install.sh: these need root: $*" >&2
    exit 1
  fi
}

updated=false
update() { $updated || { apt-get update -qq -o DPkg::Lock::Timeout=900; updated=true; }; }
export DEBIAN_FRONTEND=noninteractive

# The arm64 libraries come through multiarch.
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  as_root "dpkg --add-architecture arm64"
  dpkg --add-architecture arm64
  updated=false
fi

# The source packages of the same archive and suites as the binary ones (deb822 files of
# /etc/apt/sources.list.d and one-line entries of /etc/apt/sources.list alike).
sources=/etc/apt/sources.list.d/varnolt-deb-src.sources
if [ ! -e "$sources" ] && ! grep -Rqs '^\s*\(deb-src\|Types:.*deb-src\)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  as_root "a deb-src entry in $sources"
  tmp=$(mktemp)
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    # Each paragraph of Debian's own archive, its Types made deb-src.
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /URIs:[^\n]*debian/ && /Types:[^\n]*deb( |\n|$)/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f" >>"$tmp"
  done
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^\s*deb\s\+\(.*debian.*\)$/deb-src \1/p' /etc/apt/sources.list >>"$tmp"
  fi
  [ -s "$tmp" ] || { echo "install.sh: no Debian archive found to add its source entries" >&2; exit 1; }
  cp "$tmp" "$sources" && chmod 644 "$sources"
  rm -f "$tmp"
  updated=false
fi
# A machine set up before: the source lists may be missing though the entry is there.
if ! ls /var/lib/apt/lists/*_Sources* >/dev/null 2>&1; then
  as_root "apt-get update (the source lists)"
  update
fi

# A name without an architecture is the machine's own package; with the same package of another
# architecture installed too (libfathom-dev and libfathom-dev:arm64), dpkg wants it named so.
native=$(dpkg --print-architecture)
installed() { dpkg -s "$1" >/dev/null 2>&1 || { [[ $1 != *:* ]] && dpkg -s "$1:$native" >/dev/null 2>&1; }; }
need=()
for pkg in "${packages[@]}"; do
  installed "$pkg" || need+=("$pkg")
done
# node and npm by their commands: a machine's own node (one that carries its npm, and conflicts
# with Debian's package of it) serves as well.
command -v node >/dev/null || need+=(nodejs)
command -v npm >/dev/null || need+=(npm)
if [ ${#need[@]} -gt 0 ]; then
  as_root "apt-get install ${need[*]}"
  update
  apt-get install -y -qq -o DPkg::Lock::Timeout=900 "${need[@]}"
fi
echo "install.sh: every package is there"
