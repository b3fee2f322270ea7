#!/usr/bin/env bash
# Builds the Debian package vocard_<version>_amd64.deb in the top folder: the
# programs (vocard, vocardctl, vocard-sim) in /usr/bin, the language files in
# /usr/share/vocard/Languages, the desktop entry and its icons. Release build in
# build-package, without the tests.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
# dpkg-shlibdeps (dpkg-dev) and file find the libraries the programs link.
bash "$here/scripts/setup.sh" dpkg-dev file
dir=build-package
BUILD_TYPE=Release bash "$here/scripts/build.sh" "$dir" \
    -DVOCARD_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr
(cd "$here/$dir" && cpack -G DEB -B "$here/$dir/packages" >/dev/null)
deb="$(ls -t "$here/$dir"/packages/vocard_*_amd64.deb | head -1)"
cp "$deb" "$here/"
echo "$here/$(basename "$deb")"
