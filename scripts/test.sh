#!/usr/bin/env bash
# Sets up, builds and runs every test: the unit, render, event, end-to-end and memcheck tests
# in an ordinary build, the same suite again under AddressSanitizer and UBSan, the browser
# version built and driven in headless chromium, the Windows program cross-built and driven
# under wine64, a short fuzz run of every reader of bytes, and the format and lint checks.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
bash "$root/scripts/install-deps.sh"
skipped=0

# run_stage NAME MISSING TESTS: runs the function TESTS, which returns the status of the first
# test that failed. 77 says the stage's engine is missing here (MISSING says which): outside CI
# the stage is counted as skipped; in CI, and for any other failure, the script stops.
run_stage() {
  local status=0
  "$3" || status=$?
  if [[ $status -eq 77 && -z "${CI:-}" ]]; then
    echo "test: the $1 test was skipped: $2" >&2
    skipped=$((skipped + 1))
  elif [[ $status -ne 0 ]]; then
    echo "test: the $1 test failed (status $status)" >&2
    exit 1
  fi
}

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

echo "== the browser version"
# install-deps.sh --web (called by web.sh) installs emscripten, chromium and its driver,
# firefox-esr and WebKitGTK's driver, and fetches the libraries' sources. The page is compared
# with this build's native renderer.
BUILD_WEB_DIR=$build-web bash "$root/scripts/web.sh" --build-only
# test_web.py: the program in the page; test_access.py: the page for a screen reader and a
# keyboard; test_page.py: the page around it (single file, fallback, messages, full screen,
# offline app), all in chromium; test_engines.py: the page and the single file in Firefox and
# WebKit.
browser_tests() {
  local test
  for test in test_web test_access test_page test_engines; do
    /usr/bin/python3 "$root/tests/web/$test.py" "$build-web/site" "$build/tests/render_screen" ||
      return
  done
}
run_stage browser "a browser engine is missing here" browser_tests

echo "== the Windows program"
# install-deps.sh --windows (called by windows.sh) installs the cross compiler, wine64 and nsis;
# the libraries' builds are kept in /var/cache/tarvelio-windows for the next clone. The screen
# under Wine is compared with this build's native renderer.
windows_start=$SECONDS
BUILD_WINDOWS_DIR=$build-windows bash "$root/scripts/windows.sh" --build-only
program=$build-windows/program
version=$(cat "$program/version.txt")
windows_tests() {
  local mode
  for mode in "binary $program/tarvelio.exe" \
    "packages $program/tarvelio-$version-setup.exe $program/tarvelio-$version-windows-x64.zip" \
    "program $program/tarvelio.exe $build/tests/render_screen $root/assets/komentar.wav"; do
    # shellcheck disable=SC2086  # the mode's words are its arguments
    /usr/bin/python3 "$root/tests/windows/test_windows.py" $mode || return
  done
}
run_stage Windows "no wine64 here" windows_tests
echo "test: the Windows stage took $((SECONDS - windows_start)) s"

echo "== fuzzing (${FUZZ_SECONDS:-60} s a reader)"
FUZZ_BUILD_DIR=$build-fuzz bash "$root/scripts/fuzz.sh"

echo "== format and lint"
bash "$root/scripts/lint.sh" "$build"

# Every stage stops the script on failure, so reaching here means all six passed (outside CI
# the browser's and the Windows one may have been skipped for want of a browser or of Wine).
if [[ $skipped -gt 0 ]]; then
  echo "stages: $((6 - skipped)) passed, 0 failed, $skipped skipped"
else
  echo "stages: 6 passed, 0 failed"
fi
