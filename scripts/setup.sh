#!/usr/bin/env bash
# Installs, with apt-get, whatever the build, the tests and the window need and
# is not installed yet. Safe to run again: it does nothing when all is there.
# Package names given as arguments are installed with them (scripts/package.sh).
# Name real packages, not virtual ones: a virtual name never shows as installed,
# and every run would update the package lists again.
set -euo pipefail

packages=(
    g++ cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-serialport-dev
    libqt6sql6-sqlite libqt6sql6-psql postgresql
    qt6-charts-dev libqt6opengl6-dev qt6-translations-l10n
    libgl-dev
    xvfb xauth imagemagick fonts-dejavu-core
    python3 clang-format man-db
    qtkeychain-qt6-dev gnome-keyring dbus-bin dbus-daemon
    "$@"
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo_cmd=()
    if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
