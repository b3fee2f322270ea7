#!/usr/bin/env bash
# The files only a Windows build compiles (the platform/*_win.cpp and
# *_other.cpp the CMake lists pick under WIN32), checked here with the MinGW-w64
# cross compiler against the Qt headers of this machine: a typo or a wrong
# Windows call shows before an operator's build does. Syntax and types only:
# nothing is linked or run.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/setup.sh" g++-mingw-w64-x86-64-posix
qt=/usr/include/x86_64-linux-gnu/qt6
status=0
for f in "$here"/src/*/platform/*_win.cpp "$here"/src/*/platform/*_other.cpp; do
    echo "windows: ${f#"$here"/}"
    x86_64-w64-mingw32-g++-posix -std=c++17 -fsyntax-only -Wall -Wextra -Werror \
        -I "$here/src" -I "$qt" -I "$qt/QtCore" "$f" || status=1
done
exit $status
