#!/usr/bin/env bash
# The pointer's shape over the program: a hand over the slider, the close icon and both
# commentary buttons, the ordinary arrow elsewhere. Read with XFixes on a private Xvfb server.
#
# Usage: run_cursor.sh path/to/tarvelio path/to/cursor_probe
set -u
exe=$(readlink -f "${1:?usage: run_cursor.sh tarvelio cursor_probe}")
probe=$(readlink -f "${2:?usage: run_cursor.sh tarvelio cursor_probe}")
work=$(mktemp -d /tmp/tarvelio-cursor.XXXXXX)
xvfb_pid='' app_pid=''
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=../../scripts/xvfb.sh
. "$(dirname "$0")/../../scripts/xvfb.sh"
start_private_xvfb "$work" || exit 1
SDL_AUDIODRIVER=dummy "$exe" &
app_pid=$!
timeout 20 xdotool search --sync --onlyvisible --name 'Lumiraks - Tarvelio' >/dev/null ||
  { echo "the window did not appear"; echo "0 passed, 1 failed"; exit 1; }

ox=112 oy=84 # client (0, 0) of the centred main window
shape_at() {   # client x, y -> fingerprint once the program has had time to set it
  xdotool mousemove $((ox + $1)) $((oy + $2))
  sleep 0.3
  "$probe"
}
arrow=$(shape_at 700 300)
passed=0 failed=0
check() { # name expected actual
  if [ "$2" = "$3" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL: $1: expected $2, saw $3"
  fi
}
hand=$(shape_at 300 476)  # the slider
[ "$hand" != "$arrow" ] && passed=$((passed + 1)) ||
  { failed=$((failed + 1)); echo "FAIL: the slider shows the same pointer as the empty window"; }
check "close icon" "$hand" "$(shape_at 780 12)"
check "commentary button" "$hand" "$(shape_at 40 572)"
check "stop button" "$hand" "$(shape_at 140 572)"
check "empty window again" "$arrow" "$(shape_at 700 520)"
check "a bar (not a control that takes the pointer)" "$arrow" "$(shape_at 150 100)"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
