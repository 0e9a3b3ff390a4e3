#!/usr/bin/env bash
# Builds and runs the benchmarks: the slider step and window creation (no display), then start
# to first frame and peak memory against a bare SDL2 program on a private 1920 x 1080 Xvfb
# server, and the peak memory of a running program on a screen of that size.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
BUILD_DIR=${BUILD_DIR:-$root/build} bash "$root/scripts/build.sh"
build=${BUILD_DIR:-$root/build}

"$build/bench/tarvelio_bench" --benchmark_repetitions=9 --benchmark_report_aggregates_only=true

work=$(mktemp -d)
xvfb_pid=''
trap 'kill $xvfb_pid 2>/dev/null; rm -rf "$work"' EXIT
. "$root/scripts/xvfb.sh"
start_private_xvfb "$work" 1920x1080x24
"$build/bench/tarvelio_startup_bench" "${ROUNDS:-21}"
# Peak memory on a 1920 x 1080 screen (its own private Xvfb server).
/usr/bin/python3 "$root/bench/memory.py" --program "$build/tarvelio" --runs "${MEMORY_RUNS:-5}"
# Start-up and memory on a Wayland desktop (headless sway, scale 2) beside X11 at the same
# screen and scale.
/usr/bin/python3 "$root/bench/wayland_startup.py" "$build" --rounds "${ROUNDS:-21}"
