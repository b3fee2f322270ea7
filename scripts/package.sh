#!/usr/bin/env bash
# Builds the Debian package vocard_<version>-<revision>_amd64.deb in the top
# folder: the programs (vocard, vocardctl, vocard-sim) in /usr/bin, stripped,
# the language files in /usr/share/vocard/Languages, the desktop entry, its
# icons and its AppStream metadata, the manual pages, the changelog and the
# copyright file; and beside it vocard-dbgsym_<version>-<revision>_amd64.ddeb,
# the programs' debug symbols. Release build in build-package, without the
# tests, with the compiler and linker flags of Debian's own packages
# (dpkg-buildflags, every hardening feature). The path of the .deb is the last
# line printed. BUILD_JOBS limits the parallel jobs (scripts/build.sh).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
# dpkg-shlibdeps and dpkg-buildflags (dpkg-dev) and file find the libraries the
# programs link; binutils strips them and keeps their debug symbols apart.
bash "$here/scripts/setup.sh" dpkg-dev file binutils
dir=build-package
# Paths in the debug symbols are relative to the source folder, as in Debian's.
flags="$(cd "$here" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
eval "$flags"
# CMake reads no CPPFLAGS: the preprocessor's (_FORTIFY_SOURCE) go with the compiler's.
BUILD_TYPE=Release bash "$here/scripts/build.sh" "$dir" \
    -DVOCARD_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_CXX_FLAGS="$CPPFLAGS $CXXFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS"
rm -rf "$here/$dir/packages"
(cd "$here/$dir" && cpack -G DEB -B "$here/$dir/packages" >/dev/null)
deb="$(ls "$here/$dir"/packages/vocard_*_amd64.deb)"
ddeb="$(ls "$here/$dir"/packages/vocard-dbgsym_*_amd64.ddeb)"

# CPack (3.25) makes the debug symbols' package with the absolute paths of its
# staging folder in md5sums and without a documentation folder. Made again as
# Debian's own: md5sums of the files it holds, the symbol files not executable,
# and /usr/share/doc/vocard-dbgsym a link to vocard's (its copyright and
# changelog), as it may be for a package that depends on that exact version.
mend="$(mktemp -d)"
dpkg-deb -R "$ddeb" "$mend/root"
find "$mend/root/usr/lib/debug" -type f -exec chmod 644 {} +
mkdir -p "$mend/root/usr/share/doc"
ln -s vocard "$mend/root/usr/share/doc/vocard-dbgsym"
(cd "$mend/root" && find usr -type f -printf '%P\n' | sort | sed 's|^|usr/|' \
    | xargs md5sum >DEBIAN/md5sums)
grep -q 'vocard (= ' "$mend/root/DEBIAN/control" || { echo "vocard-dbgsym does not depend on vocard" >&2; exit 1; }
dpkg-deb --root-owner-group -Zxz -b "$mend/root" "$ddeb" >/dev/null
rm -rf "$mend"

cp "$ddeb" "$deb" "$here/"
echo "$here/$(basename "$deb")"
