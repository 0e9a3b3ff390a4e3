#!/usr/bin/env bash
# clang-format and clang-tidy over the project's own sources; any finding fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
cd "$root"
mapfile -t sources < <(git ls-files '*.cpp' '*.h')

# The seam, both ways. The platform includes of the layer only its value types; nothing above
# it includes a system's headers. Outside the program, the benchmarks' bare SDL programs (the
# start-up's floor) and the tests of the desktop backend itself (they drive SDL's dummy and disk
# drivers) are SDL programs on purpose.
seam=0
while IFS= read -r line; do
  echo "lint: the platform includes a layer header: $line" >&2
  seam=1
done < <(git grep --untracked -nE '^#include "vcl/' -- 'vcl/platform/' |
  grep -vE ':#include "vcl/(platform/([a-z0-9]+/)?[a-z0-9_]+|geometry|input)\.h"' || true)
while IFS= read -r line; do
  echo "lint: a system header outside vcl/platform/: $line" >&2
  seam=1
done < <(git grep --untracked -nE '^#include [<"](SDL[_.a-z0-9]*\.h|X11/|windows\.h|emscripten)' -- \
  '*.cpp' '*.h' ':!vcl/platform/' ':!bench/bare_sdl_linux.cpp' ':!bench/bare_sdl_windows.cpp' \
  ':!tests/unit/desktop_surface_test.cpp' ':!tests/unit/sound_test.cpp' || true)
# Each system's folder includes its own system's headers and, where it builds on them, the
# platform's folders beneath it: the Linux desktop and Windows on SDL's, X11 and Wayland on the
# Linux desktop's table.
declare -A reaches=([sdl]="sdl" [desktop]="" [linux]="sdl linux x11 wayland" [x11]="sdl linux x11"
  [wayland]="sdl linux wayland" [win32]="sdl win32" [web]="web")
declare -A system_headers=([sdl]="SDL" [desktop]="" [linux]="SDL" [x11]="SDL X11/" [wayland]="SDL wayland-"
  [win32]="SDL windows\.h" [web]="emscripten")
for folder in vcl/platform/*/; do
  folder=$(basename "$folder")
  [[ -v "reaches[$folder]" ]] || { echo "lint: vcl/platform/$folder/ is not in the seam's list" >&2; seam=1; continue; }
  allowed=$(tr ' ' '|' <<<"${reaches[$folder]}")
  while IFS= read -r line; do
    echo "lint: vcl/platform/$folder/ includes another system's folder: $line" >&2
    seam=1
  done < <(git grep --untracked -nE '^#include "vcl/platform/[a-z0-9]+/' -- "vcl/platform/$folder/" |
    grep -vE ":#include \"vcl/platform/(${allowed:-none})/" || true)
  own=$(tr ' ' '|' <<<"${system_headers[$folder]}")
  while IFS= read -r line; do
    echo "lint: vcl/platform/$folder/ includes another system's header: $line" >&2
    seam=1
  done < <(git grep --untracked -nE '^#include <(SDL|X11/|wayland-|windows\.h|emscripten)' -- \
    "vcl/platform/$folder/" | grep -vE ":#include <(${own:-none})" || true)
done
[[ $seam -eq 0 ]] || exit 1

clang-format --dry-run --Werror "${sources[@]}"
# The page keeps its state in Module properties, each listed where its two halves meet.
for name in $(git grep -ohE "Module(\.|\[')tarvelio[A-Za-z]+" -- web vcl/platform tests/web bench |
  grep -oE 'tarvelio[A-Za-z]+' | sort -u); do
  grep -qE "^// +$name\b" vcl/platform/web/web_protocol.h ||
    { echo "lint: Module.$name is not listed in vcl/platform/web/web_protocol.h" >&2; exit 1; }
done
# The units this build compiles: the browser's platform files are built only by emscripten.
mapfile -t units < <(git ls-files 'app/*.cpp' 'model/*.cpp' 'ui/*.cpp' 'vcl/*.cpp' |
  while read -r unit; do grep -q "\"$root/$unit\"" "$build/compile_commands.json" && echo "$unit"; done)
printf '%s\n' "${units[@]}" | xargs -P2 -n4 clang-tidy -p "$build" --quiet --warnings-as-errors='*' 2>/dev/null
echo "format and lint: clean (${#sources[@]} files formatted, ${#units[@]} units checked)"
