#!/usr/bin/env bash
# A display the program cannot draw on (8 bits per pixel: no window surface) fails the start
# with the standard report, SDL's message box under the application's title, and a non-zero
# exit status once the box is closed, where it used to leave two blank windows and no word.
# A 16-bit display still works. The box blocks until answered: the check finds it by its
# title in the window tree (xdotool's name search does not read its UTF-8 title on this
# server) and answers it with Return.
#
# Usage: run_display_depth.sh path/to/tarvelio
set -u
exe=$(readlink -f "${1:?usage: run_display_depth.sh path/to/tarvelio}")
work=$(mktemp -d /tmp/tarvelio-depth.XXXXXX)
xvfb_pid='' app_pid=''
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# shellcheck source=../../scripts/xvfb.sh
. "$(dirname "$0")/../../scripts/xvfb.sh"

passed=0 failed=0
fail() { failed=$((failed + 1)); echo "FAIL: $*"; }
# "id WIDTHxHEIGHT" of each top-level window titled as the program, one a line.
windows() {
  xwininfo -root -tree 2>/dev/null |
    awk '/"Lumiraks - Tarvelio"/ { for (i = 1; i <= NF; i++) if ($i ~ /^[0-9]+x[0-9]+\+/) { split($i, g, "+"); print $1, g[1] } }'
}
# Sets status once the program has ended, or to "running" after the timeout.
wait_exit() { # seconds
  if timeout "$1" tail --pid="$app_pid" -f /dev/null; then
    wait "$app_pid"
    status=$?
    app_pid=''
  else
    status=running
  fi
}

# 16 bits: both windows, nothing else.
start_private_xvfb "$work" 1024x768x16 || exit 1
SDL_AUDIODRIVER=dummy "$exe" >"$work/app.log" 2>&1 &
app_pid=$!
if timeout 20 xdotool search --sync --onlyvisible --name 'Lumiraks - Tarvelio' >/dev/null; then
  sleep 0.5
  found=$(windows | awk '{print $2}' | sort | tr '\n' ' ')
  [ "$found" = "1024x768 800x600 " ] && passed=$((passed + 1)) ||
    fail "16-bit display: windows $found, expected the backdrop and the main window"
else
  fail "16-bit display: the windows did not appear"
fi
kill "$app_pid" && wait "$app_pid" 2>/dev/null
app_pid=''
kill "$xvfb_pid" && wait "$xvfb_pid" 2>/dev/null

# 8 bits: the report and a failed exit.
start_private_xvfb "$work" 1024x768x8 || exit 1
SDL_AUDIODRIVER=dummy "$exe" >"$work/app.log" 2>&1 &
app_pid=$!
box=''
for _ in $(seq 100); do
  box=$(windows)
  [ -n "$box" ] && break
  sleep 0.1
done
sleep 0.5 # let it settle: the box is the only window, not the first of two
box=$(windows)
case $box in
  '') fail "8-bit display: no window and no report within 10 s" ;;
  *$'\n'* | *' 800x600' | *' 1024x768') fail "8-bit display: the program's windows appeared: $box" ;;
  *)
    xdotool windowfocus "${box%% *}" key Return
    wait_exit 5
    if [ "$status" = running ]; then
      fail "8-bit display: still running after the report was answered"
    elif [ "$status" -eq 0 ]; then
      fail "8-bit display: the failed start ended with status 0"
    else
      passed=$((passed + 1))
    fi
    ;;
esac
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
