#!/usr/bin/env bash
# Builds the libFuzzer harnesses of tests/fuzz with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz, then runs each one over its seed
# corpus and for a fixed number of new executions.
#   scripts/fuzz.sh            the CI setting (well under 10 minutes on 2 cores)
#   scripts/fuzz.sh --long N [HARNESS...]
#                              N new executions per harness (all, or those named)
# A crash, a hang, a sanitizer report or a broken property stops the script with
# the input saved as build-fuzz/artifacts/<harness>-*.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"

runs=5000
only=()
if [ "${1:-}" = "--long" ]; then
    runs="${2:?--long needs a number of executions}"
    only=("${@:3}")
fi

# clang, its libFuzzer runtime and ccache, with everything the build needs.
bash "$here/scripts/setup.sh" clang-14 libclang-rt-14-dev ccache

dir="$here/build-fuzz"
export CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=1
cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DVOCARD_FUZZ=ON >/dev/null
cmake --build "$dir" --target vocard_fuzzers -j"${BUILD_JOBS:-$(nproc)}"

export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$dir/artifacts"
read -r -a fuzzers < "$dir/fuzzers.txt"
if [ ${#only[@]} -gt 0 ]; then
    for f in "${only[@]}"; do
        [[ " ${fuzzers[*]} " == *" $f "* ]] || { echo "no harness $f (${fuzzers[*]})"; exit 2; }
    done
    fuzzers=("${only[@]}")
fi
for f in "${fuzzers[@]}"; do
    seeds="$here/tests/fuzz/corpus/$f"
    work="$dir/corpus/$f"   # new inputs go here, never into the checked-in seeds
    mkdir -p "$work"
    echo "== $f: seeds, then $runs new executions"
    log="$dir/$f.log"
    # -seed fixes the mutations, so a CI run is the same run every time.
    set +e
    "$dir/bin/$f" -runs="$runs" -seed=1 -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -close_fd_mask=1 -artifact_prefix="$dir/artifacts/$f-" "$work" "$seeds" >"$log" 2>&1
    rc=$?
    set -e
    grep -E '^(INFO: seed corpus|Done|stat::number_of_executed_units|stat::average_exec_per_sec)' "$log" || true
    if [ $rc -ne 0 ]; then
        tail -n 60 "$log"
        echo "$f failed: see $log and $dir/artifacts"
        exit 1
    fi
done
