#!/usr/bin/env bash
# Sets up, builds and runs every test: the unit, render, event, end-to-end and memcheck tests
# in an ordinary build, the same suite again under AddressSanitizer and UBSan, a short fuzz
# run of every reader of bytes, and the format and lint checks.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
bash "$root/scripts/install-deps.sh"

echo "== build and test"
BUILD_DIR=$build bash "$root/scripts/build.sh"
(cd "$build" && ctest --output-on-failure -j2)

echo "== the same tests under AddressSanitizer and UndefinedBehaviorSanitizer"
BUILD_DIR=$build-asan bash "$root/scripts/build.sh" -DTARVELIO_SANITIZE=ON
(cd "$build-asan" &&
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
    LSAN_OPTIONS=suppressions=$root/tests/lsan.supp \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --output-on-failure -j2)

echo "== fuzzing (${FUZZ_SECONDS:-60} s a reader)"
FUZZ_BUILD_DIR=$build-fuzz bash "$root/scripts/fuzz.sh"

echo "== format and lint"
bash "$root/scripts/lint.sh" "$build"

# Every stage stops the script on failure, so reaching here means all four passed.
echo "stages: 4 passed, 0 failed"
