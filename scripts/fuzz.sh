#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer, AddressSanitizer and UBSan, and fuzzes each
# reader of bytes for FUZZ_SECONDS (default 60), starting from the committed corpus and the
# program's own assets, with fuzz/<target>.dict as its dictionary where there is one. A crash
# leaves its input in the build folder and fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-60}
targets=(form_description bmp jpeg wav)

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTARVELIO_FUZZ=ON -DTARVELIO_SANITIZE=ON >/dev/null
present=()
for t in "${targets[@]}"; do [[ -f "$root/fuzz/${t}_fuzzer.cpp" ]] && present+=("$t"); done
cmake --build "$build" --target "${present[@]/%/_fuzzer}"

declare -A seeds=(
  [form_description]="$root/assets/main.form $root/assets/pozadi.form"
  [bmp]="$root/assets/titulek.bmp $root/assets/zavrit.bmp"
  [jpeg]="$(ls "$root"/assets/*.jpg | tr '\n' ' ')"
  [wav]=""
)
status=0
for t in "${present[@]}"; do
  work="$build/corpus-$t"
  mkdir -p "$work"
  cp -n ${seeds[$t]} "$work"/ 2>/dev/null || true
  [[ -d "$root/fuzz/corpus/$t" ]] && cp -n "$root/fuzz/corpus/$t"/* "$work"/ 2>/dev/null || true
  log="$build/fuzz-$t.log"
  dict=()
  [[ -f "$root/fuzz/$t.dict" ]] && dict=(-dict="$root/fuzz/$t.dict")
  if (cd "$build" && SDL_AUDIODRIVER=dummy "./fuzz/${t}_fuzzer" -max_total_time="$seconds" \
        -max_len=65536 -rss_limit_mb=2048 -print_final_stats=1 "${dict[@]}" "$work" \
        >"$log" 2>&1); then
    runs=$(grep -m1 'stat::number_of_executed_units' "$log" | awk '{print $2}')
    echo "fuzz $t: ${runs:-?} executions in ${seconds}s, no findings"
  else
    echo "fuzz $t: FINDING — see $log" >&2
    tail -40 "$log" >&2
    status=1
  fi
done
exit $status
