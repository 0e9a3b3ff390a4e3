#!/usr/bin/env bash
# clang-format and clang-tidy over the project's own sources; any finding fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
cd "$root"
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
clang-format --dry-run --Werror "${sources[@]}"
# The units this build compiles: the browser's platform files are built only by emscripten.
mapfile -t units < <(git ls-files 'app/*.cpp' 'model/*.cpp' 'ui/*.cpp' 'vcl/*.cpp' |
  while read -r unit; do grep -q "\"$root/$unit\"" "$build/compile_commands.json" && echo "$unit"; done)
printf '%s\n' "${units[@]}" | xargs -P2 -n4 clang-tidy -p "$build" --quiet --warnings-as-errors='*' 2>/dev/null
echo "format and lint: clean (${#sources[@]} files formatted, ${#units[@]} units checked)"
