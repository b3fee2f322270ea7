#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless.
#   scripts/test.sh             the normal build (folder build, shared with run.sh)
#   scripts/test.sh --sanitize  AddressSanitizer and UndefinedBehaviorSanitizer (build-asan)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/setup.sh"

dir=build
extra=()
if [ "${1:-}" = "--sanitize" ]; then
    dir=build-asan
    extra=(-DVOCARD_SANITIZE=ON)
    export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi
bash "$here/scripts/build.sh" "$dir" "${extra[@]}"
export QT_QPA_PLATFORM=offscreen
cd "$here/$dir"
ctest --output-on-failure -j2 --timeout 600
