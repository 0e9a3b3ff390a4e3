#!/usr/bin/env bash
# Builds and runs the benchmarks: the slider step and window creation (no display), then start
# to first frame and peak memory against a bare SDL2 program on a private Xvfb server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
BUILD_DIR=${BUILD_DIR:-$root/build} bash "$root/scripts/build.sh"
build=${BUILD_DIR:-$root/build}

"$build/bench/tarvelio_bench" --benchmark_repetitions=9 --benchmark_report_aggregates_only=true

display=""
for n in $(seq 70 89); do
  [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] || { display=:$n; break; }
done
[[ -n "$display" ]] || { echo "no free display number" >&2; exit 1; }
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X${display#:} ]] && break; sleep 0.1; done
DISPLAY=$display "$build/bench/tarvelio_startup_bench" "${ROUNDS:-21}"
