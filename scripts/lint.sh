#!/usr/bin/env bash
# clang-format and clang-tidy over the project's own sources; any finding fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
cd "$root"
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
clang-format --dry-run --Werror "${sources[@]}"
# The page keeps its state in Module properties, each listed where its two halves meet.
for name in $(git grep -ohE "Module(\.|\[')tarvelio[A-Za-z]+" -- web vcl/platform tests/web bench |
  grep -oE 'tarvelio[A-Za-z]+' | sort -u); do
  grep -qE "^// +$name\b" vcl/platform/web_protocol.h ||
    { echo "lint: Module.$name is not listed in vcl/platform/web_protocol.h" >&2; exit 1; }
done
# The units this build compiles: the browser's platform files are built only by emscripten.
mapfile -t units < <(git ls-files 'app/*.cpp' 'model/*.cpp' 'ui/*.cpp' 'vcl/*.cpp' |
  while read -r unit; do grep -q "\"$root/$unit\"" "$build/compile_commands.json" && echo "$unit"; done)
printf '%s\n' "${units[@]}" | xargs -P2 -n4 clang-tidy -p "$build" --quiet --warnings-as-errors='*' 2>/dev/null
echo "format and lint: clean (${#sources[@]} files formatted, ${#units[@]} units checked)"
