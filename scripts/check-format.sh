#!/usr/bin/env bash
# Fails when a C++ file of the repository differs from the project's .clang-format
# (clang-format -i FILE mends it). Installs clang-format when it is missing.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
command -v clang-format >/dev/null || bash scripts/setup.sh
bad=()
while IFS= read -r f; do
    clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done < <(git ls-files '*.cpp' '*.h')
if [ ${#bad[@]} -gt 0 ]; then
    printf 'Not formatted as .clang-format says (clang-format -i FILE):\n'
    printf '  %s\n' "${bad[@]}"
    exit 1
fi
echo "format: every C++ file as .clang-format says"
