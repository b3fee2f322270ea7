#!/usr/bin/env bash
# Proves the Debian package: builds it, installs it with apt-get, and runs the
# installed programs as a user would, from the path, with a fresh home folder:
#   vocardctl --help;
#   a register download by the installed vocardctl from the installed vocard-sim;
#   the window, offscreen, closed after two seconds: it must end cleanly and
#   leave its settings in the user's folder, not beside the program;
# then removes the package again (also when a step fails).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

deb="$(bash "$here/scripts/package.sh" | tail -1)"
echo "Package: $deb ($(du -h "$deb" | cut -f1))"

work="$(mktemp -d)"
sim_pid=""
cleanup() {
    if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null || true; fi
    if dpkg-query -W -f='${Status}' vocard 2>/dev/null | grep -q 'install ok installed'; then
        "${sudo_cmd[@]}" apt-get remove -y -qq vocard >/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "package check FAILED: $*" >&2; exit 1; }

export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get install -y -qq "$deb" >/dev/null
for program in vocard vocardctl vocard-sim; do
    [ "$(command -v "$program")" = "/usr/bin/$program" ] || fail "$program is not in /usr/bin"
done
[ -f /usr/share/vocard/Languages/English.lan ] || fail "no language files"
[ -f /usr/share/qt6/translations/qtbase_it.qm ] || fail "no translations of Qt's own dialogs"
[ -f /usr/share/applications/vocard.desktop ] || fail "no desktop entry"

# As a user with nothing of Vocard yet.
export HOME="$work/home"
mkdir -p "$HOME"
unset XDG_CONFIG_HOME

vocardctl --help >/dev/null || fail "vocardctl --help"
echo "ok: vocardctl --help"

vocard-sim --app-dir "$work" --com 1 --records 20 --exit-with-pid $$ &
sim_pid=$!
for _ in $(seq 1 50); do [ -e "$work/ports/COM1" ] && break; sleep 0.1; done
[ -e "$work/ports/COM1" ] || fail "the simulator did not start"
vocardctl download "$work/calls.txt" --port "$work/ports/COM1" --users 8 --older \
    || fail "download from the simulator"
# The export: a heading line, an empty line, then one line per record.
records=$(grep -c '^[0-9]' "$work/calls.txt" || true)
[ "$records" -eq 20 ] || fail "download: $records records in the export, 20 expected"
[ "$(stat -c %s "$work/calls.bin")" -eq $((20 * 17)) ] || fail "download: dump size"
kill "$sim_pid"; wait "$sim_pid" 2>/dev/null || true; sim_pid=""
echo "ok: installed vocardctl downloaded 20 records from the installed vocard-sim"

status=0
QT_QPA_PLATFORM=offscreen timeout 60 vocard --quit-after 2000 || status=$?
[ "$status" -eq 0 ] || fail "the window ended with status $status"
[ -f "$HOME/.config/Vocard/Vocard.ini" ] || fail "no settings in the user's folder"
[ ! -e /usr/bin/Vocard.ini ] || fail "settings written beside the program"
echo "ok: the window started offscreen, closed, and kept its settings in ~/.config/Vocard"

"${sudo_cmd[@]}" apt-get remove -y -qq vocard >/dev/null
[ ! -e /usr/bin/vocardctl ] && [ ! -d /usr/share/vocard ] || fail "files left after the removal"
echo "ok: package removed"
