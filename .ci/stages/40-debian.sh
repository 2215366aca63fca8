#!/usr/bin/env bash
# == Debian package, from the profile-guided build
# shellcheck source=.ci/lib.sh
source "$(dirname "$0")/../lib.sh"
build_pgo
build-pgo/varnolt bench | tail -n 1 | tee "$scratch/pgo-bench.out"
[ "$(cut -d' ' -f1 "$scratch/pgo-bench.out")" = 1104255 ] || { echo "the profile-guided build searches another tree"; exit 1; }
deb=$(package_deb build-pgo)
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb" | tee "$scratch/deb.list"
for file in ./usr/games/varnolt ./usr/share/man/man6/varnolt.6.gz ./usr/share/doc/varnolt/README.md \
            ./usr/share/doc/varnolt/copyright ./usr/share/doc/varnolt/changelog.gz; do
  grep -q " $file\$" "$scratch/deb.list" || { echo "not in the package: $file"; exit 1; }
done
# lintian's errors fail the run; its warnings are shown.
lintian --fail-on error "$deb"
