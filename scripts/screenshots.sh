#!/usr/bin/env bash
# Takes every picture of the operator's guide from the real windows:
#   scripts/screenshots.sh [--check]
# Builds tools/guide/guide_shots and runs it under Xvfb once per language:
# the main window against the device simulator, the archive window, their
# dialogs, then the report's first pages (pdftoppm). The pictures go to
# docs/guide/<en|it>/images/. Everything that could differ between two runs is
# fixed: the simulated calls and the session, the window sizes, the clock
# (libfaketime holds it at 2026-12-20 10:20 Rome time), the time zone, the
# locale, the style, the screen's resolution and the fonts (DejaVu, from
# setup.sh). --check then fails when a picture the guide links was not made,
# or a picture made is not linked, or a link names no file; and, as CI runs it,
# it says which committed pictures the run changed (git diff).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
check=0
if [ "${1:-}" = "--check" ]; then check=1; fi
bash "$here/scripts/setup.sh" faketime poppler-utils
bash "$here/scripts/build.sh" build -- guide_shots vocard_languages
bin="$here/build/bin"
guide="$here/docs/guide"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

faketime_lib=""
for f in /usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1 \
    /usr/lib/*/faketime/libfaketime.so.1; do
    if [ -f "$f" ]; then faketime_lib="$f"; break; fi
done
if [ -z "$faketime_lib" ]; then echo "screenshots: libfaketime not found" >&2; exit 1; fi

shoot() { # LANGUAGE-CODE LANGUAGE-FILE LOCALE
    local code="$1" file="$2" locale="$3" out="$work/$1"
    mkdir -p "$out"
    # The monotonic clock stays real, so that the timers of the window and
    # the simulator run; the calendar clock stands still.
    env -u QT_QPA_PLATFORMTHEME -u QT_STYLE_OVERRIDE -u QT_SCALE_FACTOR \
        TZ=Europe/Rome LANG="$locale" LC_ALL="$locale" LANGUAGE= \
        QT_QPA_PLATFORM=xcb QT_STYLE_OVERRIDE=Fusion QT_ENABLE_HIGHDPI_SCALING=0 \
        QT_FONT_DPI=96 QT_LOGGING_RULES="qt.qpa.*=false" \
        LD_PRELOAD="$faketime_lib" FAKETIME="2026-12-20 10:20:00" FAKETIME_DONT_FAKE_MONOTONIC=1 \
        xvfb-run -a -s "-screen 0 1600x1200x24 -dpi 96 -nolisten tcp" \
        "$bin/guide_shots" "$out" "$bin/Languages" "$file" > "$out/list.txt"
    # The report's first two pages (the totals and charts, then the calls)
    # and the first page of its alerts.
    pdftoppm -r 70 -png -f 1 -l 2 "$out/report.pdf" "$out/page"
    local pages title alerts=""
    pages=$(pdfinfo "$out/report.pdf" | sed -n 's/^Pages: *//p')
    title=$(tr -d '\r' < "$out/alerts-title.txt")
    for ((i = 1; i <= pages; i++)); do
        if pdftotext -f "$i" -l "$i" "$out/report.pdf" - | grep -qF "$title"; then alerts=$i; break; fi
    done
    if [ -z "$alerts" ]; then echo "screenshots: no \"$title\" page in the report" >&2; exit 1; fi
    pdftoppm -r 70 -png -singlefile -f "$alerts" -l "$alerts" "$out/report.pdf" "$out/report-alerts"
    for n in 1 2; do
        mv "$(ls "$out"/page-*"$n".png | head -n 1)" "$out/report-page-$n.png"
    done
    mkdir -p "$guide/$code/images"
    rm -f "$guide/$code/images/"*.png
    cp "$out"/*.png "$guide/$code/images/"
    echo "screenshots: $code: $(ls "$guide/$code/images" | wc -l) pictures in docs/guide/$code/images"
}

shoot en English.lan en_GB.UTF-8
shoot it Italiano.lan it_IT.UTF-8

if [ $check -eq 1 ]; then
    python3 - "$guide" <<'PY'
import os, re, sys
guide = sys.argv[1]
status = 0
for code in ("en", "it"):
    folder = os.path.join(guide, code)
    linked = set()
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".md"):
            continue
        text = open(os.path.join(folder, name), encoding="utf-8").read()
        for target in re.findall(r"!\[[^\]]*\]\(([^)\s]+)\)", text):
            path = os.path.normpath(os.path.join(folder, target))
            linked.add(path)
            if not os.path.isfile(path):
                print(f"screenshots: {code}/{name} links {target}, which no run made")
                status = 1
    images = os.path.join(folder, "images")
    for name in sorted(os.listdir(images)):
        path = os.path.join(images, name)
        if path not in linked:
            print(f"screenshots: {code}/images/{name} is made but the guide does not show it")
            status = 1
sys.exit(status)
PY
    # A changed window changes its picture: said here, for the commit that
    # changed the window to carry its new pictures.
    cd "$here"
    pictures=(docs/guide/en/images docs/guide/it/images)
    if ! git diff --quiet -- "${pictures[@]}" \
        || [ -n "$(git ls-files --others --exclude-standard "${pictures[@]}")" ]; then
        echo "screenshots: these pictures differ from the committed ones:"
        git status --short -- "${pictures[@]}"
        if [ "${SCREENSHOTS_STRICT:-0}" = "1" ]; then exit 1; fi
    fi
fi
