#!/usr/bin/env bash
# Runs every bench, one after the other on a quiet machine, and prints each
# figure beside its goal and the value last recorded (tools/bench/figures.txt),
# marking a figure over its goal or more than 1.5 times the recorded one.
#   scripts/bench.sh [--quick] [--record] [--no-server]
#     --quick      sizes that take about a minute in all (default: the sizes
#                  of the goals, 10^6 calls)
#     --record     the figures of this run become the recorded ones
#     --no-server  without the PostgreSQL figures
# Exits 1 when a figure is over its goal or regressed.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
mode=full; record=(); server=1
for a in "$@"; do
    case "$a" in
    --quick) mode=quick ;;
    --record) record=(--record) ;;
    --no-server) server=0 ;;
    *) echo "usage: $0 [--quick] [--record] [--no-server]" >&2; exit 2 ;;
    esac
done
bash "$here/scripts/setup.sh" >/dev/null
BUILD_TYPE=Release bash "$here/scripts/build.sh" build-rel -DCMAKE_BUILD_TYPE=Release -- \
    bench_viewer bench_archive bench_legacy bench_alerts bench_retention bench_download bench_device \
    bench_vocardsim bench_collect bench_window_stall vocardctl vocard-sim >/dev/null
bin="$here/build-rel/bin"
[ -x "$bin/bench_vocardsim" ] || bin_sim="$(find "$here/build-rel" -name bench_vocardsim -type f | head -1)"
bin_sim="${bin_sim:-$bin/bench_vocardsim}"

if [ "$mode" = quick ]; then
    calls=100000; tail=10000; download=1000; records=1000
else
    calls=1000000; tail=100000; download=1000; records=5000
fi
work="$(mktemp -d /tmp/vocard-bench.XXXXXX)"
chmod 755 "$work" # the server runs as postgres: its folder lies below
results="$work/results"
mkdir -p "$results"
cleanup() {
    if [ -n "${pg:-}" ]; then bash "$here/tools/bench/pg_cluster.sh" stop "$work/pg" || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
export QT_QPA_PLATFORM=offscreen

run() {
    local name=$1; shift
    echo "== $name: $*" >&2
    { echo "load $(cut -d' ' -f1 /proc/loadavg)"; (cd "$work" && "$@") 2>&1; } > "$results/$name.txt" \
        || echo "$name FAILED" >> "$results/$name.txt"
}

run viewer-sqlite "$bin/bench_viewer" "$calls" "$work/viewer.sqlite"
run archive-sqlite "$bin/bench_archive" "$calls" "$tail" "$work"
run legacy-sqlite "$bin/bench_legacy" "$calls" 100 "$work"
run alerts-sqlite "$bin/bench_alerts" "$calls" "$download" "$work"
run retention-sqlite "$bin/bench_retention" "$calls" "$work"
run download "$bin/bench_download" "$records"
run device "$bin/bench_device"
run vocardsim "$bin_sim" "$records"
run collect "$bin/bench_collect" 8 "$download"
run window-sqlite "$bin/bench_window_stall" "$download" 5000

if [ "$server" = 1 ] && ! pg="$(bash "$here/tools/bench/pg_cluster.sh" start "$work/pg" 55439)"; then
    echo "no PostgreSQL server could be started here: no server figures" >&2
    pg=""
    server=0
fi
if [ "$server" = 1 ]; then
    for db in viewer archive alerts retention window; do
        psql -q "$pg" -c "CREATE DATABASE bench_$db" >/dev/null
    done
    at() { echo "${pg/\/postgres?//bench_$1?}"; }
    run viewer-pg "$bin/bench_viewer" "$calls" "$(at viewer)"
    run archive-pg "$bin/bench_archive" "$calls" "$tail" "$(at archive)"
    run alerts-pg "$bin/bench_alerts" "$calls" "$download" "$(at alerts)"
    run retention-pg "$bin/bench_retention" "$calls" "$(at retention)"
    run window-pg "$bin/bench_window_stall" "$download" 5000 "$(at window)"
fi

# Kept after the run: figures.py --record can take them later.
rm -rf "$here/build-rel/bench-results-$mode"
cp -r "$results" "$here/build-rel/bench-results-$mode"
python3 "$here/tools/bench/figures.py" --mode "$mode" --results "$results" "${record[@]}"
