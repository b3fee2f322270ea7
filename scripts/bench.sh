#!/usr/bin/env bash
# Runs every bench, one after the other on a quiet machine, and prints each
# figure beside its goal and the value last recorded (tools/bench/figures.txt),
# marking a figure over its goal or more than 1.5 times the recorded one.
#   scripts/bench.sh [--quick] [--record] [--no-server] [--scale]
#     --quick      sizes that take about a minute in all (default: the sizes
#                  of the goals, 10^6 calls)
#     --record     the figures of this run become the recorded ones
#     --no-server  without the PostgreSQL figures
#     --scale      also the window on a server with 10^7 calls of 50 devices,
#                  directly and through a link adding 20 ms to each round
#                  trip, with the plans of its statements written to
#                  tools/bench/viewer/plans-pg.md. The server's folder is kept
#                  (build-rel/pg-scale, or $VOCARD_SCALE_PG): the first run
#                  imports the calls (about 10 minutes), later ones reuse them.
# Exits 1 when a figure is over its goal or regressed.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
mode=full; record=(); server=1; scale=0
for a in "$@"; do
    case "$a" in
    --quick) mode=quick ;;
    --record) record=(--record) ;;
    --no-server) server=0 ;;
    --scale) scale=1 ;;
    *) echo "usage: $0 [--quick] [--record] [--no-server] [--scale]" >&2; exit 2 ;;
    esac
done
bash "$here/scripts/setup.sh" >/dev/null
BUILD_TYPE=Release bash "$here/scripts/build.sh" build-rel -DCMAKE_BUILD_TYPE=Release -- \
    bench_viewer bench_archive bench_legacy bench_alerts bench_retention bench_download bench_device \
    bench_vocardsim bench_collect bench_window_stall bench_sites vocardctl vocard-sim >/dev/null
bin="$here/build-rel/bin"
[ -x "$bin/bench_vocardsim" ] || bin_sim="$(find "$here/build-rel" -name bench_vocardsim -type f | head -1)"
bin_sim="${bin_sim:-$bin/bench_vocardsim}"

if [ "$mode" = quick ]; then
    calls=100000; tail=10000; download=1000; records=1000; history=1000
else
    calls=1000000; tail=100000; download=1000; records=5000; history=20000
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
    for db in viewer archive alerts retention window sites; do
        psql -q "$pg" -c "CREATE DATABASE bench_$db" >/dev/null
    done
    at() { echo "${pg/\/postgres?//bench_$1?}"; }
    run viewer-pg "$bin/bench_viewer" "$calls" "$(at viewer)"
    run archive-pg "$bin/bench_archive" "$calls" "$tail" "$(at archive)"
    run alerts-pg "$bin/bench_alerts" "$calls" "$download" "$(at alerts)"
    run retention-pg "$bin/bench_retention" "$calls" "$(at retention)"
    run window-pg "$bin/bench_window_stall" "$download" 5000 "$(at window)"
    # Fifty sites importing a night's calls at once, on top of their history.
    run sites-pg "$bin/bench_sites" 50 "$download" "$history" "$(at sites)"
fi

if [ "$scale" = 1 ]; then
    # Their own table (mode "scale"), beside this run's SQLite figures.
    scaled_results="$work/scale-results"
    mkdir -p "$scaled_results"
    cp "$results/viewer-sqlite.txt" "$scaled_results/"
    kept="${VOCARD_SCALE_PG:-$here/build-rel/pg-scale}"
    mkdir -p "$kept"
    chmod 755 "$kept"
    if big="$(bash "$here/tools/bench/pg_cluster.sh" start "$kept" 55438)"; then
        psql -q "$big" -tAc "SELECT 1 FROM pg_database WHERE datname = 'scale'" | grep -q 1 \
            || psql -q "$big" -c "CREATE DATABASE scale" >/dev/null
        scaled="${big/\/postgres?//scale?}"
        run viewer-pg-scale "$bin/bench_viewer" 10000000 "$scaled" --devices 50
        run viewer-pg-far "$bin/bench_viewer" 10000000 "$scaled" --devices 50 --delay 20
        # The plans apart: their measuring would slow the figures.
        run viewer-pg-plans "$bin/bench_viewer" 10000000 "$scaled" --devices 50 \
            --explain "$here/tools/bench/viewer/plans-pg.md" "$kept/log"
        mv "$results/viewer-pg-scale.txt" "$results/viewer-pg-far.txt" "$scaled_results/"
        rm -f "$results/viewer-pg-plans.txt"
        bash "$here/tools/bench/pg_cluster.sh" stop "$kept" || true
    else
        echo "no PostgreSQL server could be started in $kept: no figures at scale" >&2
    fi
fi

# Kept after the run: figures.py --record can take them later.
rm -rf "$here/build-rel/bench-results-$mode"
cp -r "$results" "$here/build-rel/bench-results-$mode"
status=0
python3 "$here/tools/bench/figures.py" --mode "$mode" --results "$results" "${record[@]}" || status=1
if [ -n "${scaled_results:-}" ]; then
    rm -rf "$here/build-rel/bench-results-scale"
    cp -r "$scaled_results" "$here/build-rel/bench-results-scale"
    python3 "$here/tools/bench/figures.py" --mode scale --results "$scaled_results" \
        "${record[@]}" || status=1
fi
exit $status
