#!/usr/bin/env bash
# Every source file a Windows build compiles, checked here with the MinGW-w64
# cross compiler against the Qt headers of this machine: a typo, a missing
# include or a wrong Windows call shows before an operator's build does.
# Syntax and types only (-fsyntax-only): nothing is linked or run.
#
# Which files: CMake is configured (in build-wincheck) with WIN32 set, so the
# lists take their Windows choices (platform/*_win.cpp, no simulator, no tests,
# no Debian packaging), and its compile_commands.json names every file with its
# definitions and include folders. Two things the host configuration cannot
# show are put right here: the choices made by CMAKE_SYSTEM_NAME (always Linux
# on this machine: *_linux.cpp gives way to its *_other.cpp), and the files
# Qt's moc generates, which are made first and checked too (rcc's, the icons
# as data, are left out).
# BUILD_JOBS compilers run at once (default: one per processor).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/setup.sh" g++-mingw-w64-x86-64-posix
dir="$here/build-wincheck"
jobs="${BUILD_JOBS:-$(nproc)}"
start=$SECONDS

cmake -S "$here" -B "$dir" -G Ninja -DWIN32=ON -DVOCARD_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null

# One line per file: the file, then the compiler's arguments, NUL-separated
# records so that no path or definition is split by the shell.
list="$dir/windows-sources.txt"
python3 - "$here" "$dir" "$list" <<'PY'
import json, os, shlex, sys
here, build, out = sys.argv[1:4]
linux_mkspec = "/mkspecs/linux-g++"
seen, records = set(), []
for entry in json.load(open(os.path.join(build, "compile_commands.json"))):
    path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    if path.endswith("_linux.cpp"):
        path = path[: -len("_linux.cpp")] + "_other.cpp"
    # src/, and the maintainers' controls the window links (tools/lang).
    inside_src = path.startswith((os.path.join(here, "src") + os.sep,
                                  os.path.join(here, "tools", "lang") + os.sep))
    inside_build = path.startswith(build + os.sep)
    # rcc's files are the icons as data.
    if (not (inside_src or inside_build) or path in seen
            or os.path.basename(path).startswith("qrc_")):
        continue
    seen.add(path)
    args = shlex.split(entry["command"])
    keep, i = [], 0
    while i < len(args):
        a = args[i]
        if a in ("-I", "-isystem", "-D"):
            value = args[i + 1]
            i += 2
        elif a.startswith(("-I", "-D")):
            a, value = a[:2], a[2:]
            i += 1
        else:
            i += 1
            continue
        if a in ("-I", "-isystem") and value.endswith(linux_mkspec):
            continue
        keep += [a, value]
    records.append("\x1f".join([path] + keep))
with open(out, "w") as f:
    f.write("\0".join(records) + "\0")
PY
# moc's files, made by the host's moc as the build would make them (each
# target's own step, without the libraries ninja would build before it).
find "$dir" -name AutogenInfo.json -print0 \
    | xargs -0 -P "$jobs" -I{} cmake -E cmake_autogen {} Release

# Libraries found on the host's own include path (QtKeychain's headers in
# /usr/include): only their folders, never the host's C library headers.
extra="$dir/host-includes"
mkdir -p "$extra"
for lib in qt6keychain; do
    [ -d "/usr/include/$lib" ] && ln -sfn "/usr/include/$lib" "$extra/$lib"
done
export extra

check_one() {
    IFS=$'\x1f' read -r -a parts <<< "$1"
    local file="${parts[0]}" out
    # A file's messages are printed whole, not between another's.
    if out=$(x86_64-w64-mingw32-g++-posix -std=c++17 -fsyntax-only -Wall -Wextra -Werror \
        "${parts[@]:1}" -isystem "$extra" "$file" 2>&1); then
        echo "ok       ${file#"$2"/}"
    else
        printf 'FAILED   %s\n%s\n' "${file#"$2"/}" "$out"
        return 1
    fi
}
export -f check_one
count=$(tr -cd '\0' < "$list" | wc -c)
status=0
xargs -0 -P "$jobs" -I{} bash -c 'check_one "$1" "$2"' _ {} "$here" < "$list" || status=1
echo "windows: $count files checked with $jobs jobs in $((SECONDS - start)) s"
if [ $status -ne 0 ]; then echo "windows: some files do not compile for Windows (above)" >&2; fi
exit $status
