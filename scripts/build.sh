#!/usr/bin/env bash
# Configures (once) and builds into the folder given (default: build).
#   scripts/build.sh [DIR] [CONFIGURE-ARGS...] [-- TARGET...]
# Configure arguments go to cmake when the folder is first set up (or when any
# are given); targets limit the build to what is named, with all it needs. A
# build that is up to date costs a second: ninja sees that nothing changed.
# The compiler goes through ccache when it is installed. BUILD_JOBS limits the
# parallel jobs (default: one per processor), for a machine shared with others.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-build}"; shift || true
configure=(); targets=()
while [ $# -gt 0 ]; do
    if [ "$1" = "--" ]; then shift; targets=("$@"); break; fi
    configure+=("$1"); shift
done
if [ ! -f "$here/$dir/build.ninja" ] || [ ${#configure[@]} -gt 0 ]; then
    if command -v ccache >/dev/null; then
        configure+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    fi
    cmake -S "$here" -B "$here/$dir" -G Ninja \
        -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Debug}" "${configure[@]}" >/dev/null
fi
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$here}"
if [ ${#targets[@]} -gt 0 ]; then
    cmake --build "$here/$dir" -j"${BUILD_JOBS:-$(nproc)}" --target "${targets[@]}"
else
    cmake --build "$here/$dir" -j"${BUILD_JOBS:-$(nproc)}"
fi
