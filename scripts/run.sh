#!/usr/bin/env bash
# Installs what is missing, builds what it runs, and starts the window. Unless a
# real port is asked for (VOCARD_REAL_DEVICE=1), the device simulator is started
# first and linked as COM1 beside the application, so every device operation can
# be tried without hardware; it stops when the window closes. Arguments go to the
# window (--quit-after MS closes it after that long, for a timed trial).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/setup.sh"
# Only the programs and the language files: the tests are built by scripts/test.sh,
# in the same folder, so neither builds what the other already has.
bash "$here/scripts/build.sh" build -- vocard vocardctl vocard-sim vocard_languages
bin="$here/build/bin"

sim_pid=""
cleanup() { if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null || true; fi; }
trap cleanup EXIT

if [ "${VOCARD_REAL_DEVICE:-0}" != "1" ] && [ -x "$bin/vocard-sim" ]; then
    # The simulated device matches the number of users and the model that the
    # window will start with (its settings file, or 8 users of an older model).
    users=8; model=--older
    if [ -f "$bin/Vocard.ini" ]; then
        mapfile -t ini < <(tr -d '\r' < "$bin/Vocard.ini")
        case "${ini[2]:-}" in 16|32) users="${ini[2]}" ;; esac
        if [[ "${ini[3]:-}" =~ ^[0-9]+$ ]] && [ "${ini[3]}" -le 255 ]; then model=--model14; fi
    fi
    "$bin/vocard-sim" --app-dir "$bin" --com 1 --users "$users" "$model" --records 200 \
        --exit-with-pid $$ &
    sim_pid=$!
    # The window scans the ports at start-up: wait until the link is there.
    for _ in $(seq 1 50); do [ -e "$bin/ports/COM1" ] && break; sleep 0.1; done
    echo "Device simulator on COM1: $users users, ${model#--}, 200 calls in its register."
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: starting the window on a virtual X server (xvfb-run)."
    xvfb-run -a -s "-screen 0 1024x768x24" "$bin/vocard" "$@"
else
    "$bin/vocard" "$@"
fi
