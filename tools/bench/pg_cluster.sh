#!/bin/sh
# A throw-away PostgreSQL server for the benchmarks, on its own socket folder:
#   tools/bench/pg_cluster.sh start FOLDER [PORT]   starts it; prints its location
#   tools/bench/pg_cluster.sh stop FOLDER           stops it (then rm -rf FOLDER)
# e.g. bench_viewer 1000000 "$(tools/bench/pg_cluster.sh start /tmp/vocard-pg)"
# The server refuses to run as root: run as root, it runs as "postgres".
set -e
BIN=/usr/lib/postgresql/15/bin
cmd=$1
dir=$2
port=${3:-55432}
[ -n "$dir" ] || { echo "usage: $0 start|stop FOLDER [PORT]" >&2; exit 2; }
as_server() {
    if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
case "$cmd" in
start)
    mkdir -p "$dir"
    [ "$(id -u)" != 0 ] || chown postgres "$dir"
    [ -d "$dir/data" ] || as_server "$BIN/initdb" -D "$dir/data" -A trust -U vocard -E UTF8 >/dev/null
    as_server "$BIN/pg_ctl" -D "$dir/data" -w -l "$dir/log" \
        -o "-k $dir -p $port -c listen_addresses=" start >/dev/null
    echo "postgresql:///postgres?host=$dir&port=$port&user=vocard"
    ;;
stop)
    as_server "$BIN/pg_ctl" -D "$dir/data" -m fast stop >/dev/null
    ;;
*)
    echo "usage: $0 start|stop FOLDER [PORT]" >&2
    exit 2
    ;;
esac
