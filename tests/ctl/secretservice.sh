#!/bin/sh
# Runs a test program inside a D-Bus session of its own with GNOME Keyring's
# secret service, on a keyring made for the run (never the user's), as CI has
# no desktop. What it needs is installed by scripts/setup.sh; when the service
# cannot be started the program runs without it and skips what needs it.
#   secretservice.sh PROGRAM [ARGUMENTS...]
set -u
here="$(cd "$(dirname "$0")/../.." && pwd)"
if ! command -v dbus-run-session >/dev/null 2>&1 || ! command -v gnome-keyring-daemon >/dev/null 2>&1; then
    bash "$here/scripts/setup.sh" >/dev/null 2>&1 || true
fi
if ! command -v dbus-run-session >/dev/null 2>&1 || ! command -v gnome-keyring-daemon >/dev/null 2>&1; then
    echo "secretservice.sh: dbus-run-session or gnome-keyring-daemon missing (scripts/setup.sh installs them)" >&2
    exec "$@"
fi
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run" XDG_CURRENT_DESKTOP=GNOME
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# The keyring's password on standard input unlocks it without a prompt.
dbus-run-session -- sh -c '
    if printf "vocard-test" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; then
        export VOCARD_SECRET_SERVICE=1
    else
        echo "secretservice.sh: gnome-keyring-daemon did not start" >&2
    fi
    exec "$@"' sh "$@"
