#!/usr/bin/env bash
# Proves the Debian package: builds it; checks it with lintian (no error and no
# warning; every informational tag that remains, of lintian or of appstreamcli,
# explained in packaging/informational-tags.md); installs it with apt-get, and
# runs the installed programs as a user would, from the path, with a fresh home
# folder:
#   appstreamcli validate on the installed metadata, desktop-file-validate on
#   the desktop entry, man vocardctl (every command in it);
#   vocardctl --help;
#   a register download by the installed vocardctl from the installed vocard-sim;
#   the window, offscreen, closed after two seconds: it must end cleanly and
#   leave its settings in the user's folder, not beside the program;
# then removes the package again (also when a step fails).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

bash "$here/scripts/setup.sh" lintian appstream desktop-file-utils
deb="$(bash "$here/scripts/package.sh" | tail -1)"
echo "Package: $deb ($(du -h "$deb" | cut -f1))"
dbgsym="$(ls "${deb%/*}"/vocard-dbgsym_*.ddeb 2>/dev/null | head -1 || true)"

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

# An informational tag (I:) a tool reports must be explained in the notes, by
# its name between backquotes; the tool's report is passed in.
explained() {
    local notes="$here/packaging/informational-tags.md" status=0 tag
    for tag in $(sed -n 's/^I: [^ ]*: \([a-z0-9-]*\).*/\1/p' | sort -u); do
        if ! grep -q "\`$tag\`" "$notes"; then
            echo "package check: informational tag $tag is not explained in packaging/informational-tags.md" >&2
            status=1
        fi
    done
    return $status
}

# lintian: errors and warnings fail (at the level of Debian's own packages);
# informational tags are shown and must be explained.
lintian_out="$work/lintian.txt"
lintian --fail-on error,warning --display-info "$deb" ${dbgsym:+"$dbgsym"} >"$lintian_out" 2>&1 \
    || { cat "$lintian_out" >&2; fail "lintian"; }
cat "$lintian_out"
explained <"$lintian_out" || fail "lintian: unexplained informational tags"
echo "ok: lintian (no errors, no warnings)"

export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get install -y -qq "$deb" >/dev/null
for program in vocard vocardctl vocard-sim; do
    [ "$(command -v "$program")" = "/usr/bin/$program" ] || fail "$program is not in /usr/bin"
done
[ -f /usr/share/vocard/Languages/English.lan ] || fail "no language files"
[ -f /usr/share/qt6/translations/qtbase_it.qm ] || fail "no translations of Qt's own dialogs"
[ -f /usr/share/applications/vocard.desktop ] || fail "no desktop entry"
desktop-file-validate /usr/share/applications/vocard.desktop || fail "desktop entry"
metainfo=/usr/share/metainfo/example.orvessa.vocard.metainfo.xml
appstream_out="$work/appstream.txt"
appstreamcli validate --no-net "$metainfo" >"$appstream_out" 2>&1 \
    || { cat "$appstream_out" >&2; fail "appstreamcli validate"; }
cat "$appstream_out"
explained <"$appstream_out" || fail "appstreamcli: unexplained informational tags"
echo "ok: appstreamcli validate, desktop-file-validate"

# The manual pages, found by man as a user finds them.
for program in vocard vocardctl vocard-sim; do
    [ "$(man -w "$program")" = "/usr/share/man/man1/$program.1.gz" ] \
        || fail "no manual page for $program"
done
page="$(MANWIDTH=100 man vocardctl 2>/dev/null)"
# The commands (at two blanks) and the archive's actions (at six) of --help.
while read -r command; do
    grep -qF -- "$command" <<<"$page" || fail "man vocardctl does not show $command"
done < <(vocardctl --help | sed -n -e 's/^  \([a-z][a-z-]*\)\( .*\)\{0,1\}$/\1/p' \
    -e 's/^      \(archive [a-z-]*\).*/\1/p')
echo "ok: man vocard, man vocardctl (every command), man vocard-sim"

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
