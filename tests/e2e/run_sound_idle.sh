#!/usr/bin/env bash
# Once the commentary is stopped, and once it has played to its end, the program is idle
# again: no processor time over 10 s (utime + stime from /proc/<pid>/stat) and the disk sound
# driver's file no longer grows, because the audio device is closed.
#
# Usage: run_sound_idle.sh path/to/tarvelio path/to/the/recording.wav
set -u
exe=$(readlink -f "${1:?usage: run_sound_idle.sh tarvelio recording.wav}")
recording=$(readlink -f "${2:?usage: run_sound_idle.sh tarvelio recording.wav}")
work=$(mktemp -d /tmp/tarvelio-sound-idle.XXXXXX)
audio=$work/audio.raw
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
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$audio "$exe" >"$work/app.log" 2>&1 &
app_pid=$!
timeout 20 xdotool search --sync --onlyvisible --name 'Lumiraks - Tarvelio' >/dev/null ||
  { echo "the window did not appear"; echo "0 passed, 1 failed"; exit 1; }
sleep 0.5 # the first frame is out

ox=112 oy=84 # client (0, 0) of the centred main window
passed=0 failed=0
fail() { failed=$((failed + 1)); echo "FAIL: $*"; }
size() { stat -c %s "$audio" 2>/dev/null || echo 0; }
ticks() { sed 's/.*) //' "/proc/$app_pid/stat" | awk '{print $12 + $13}'; }
click() { # client x, y; then the pointer rests where nothing reacts to it (no hover, no tooltip)
  xdotool mousemove $((ox + $1)) $((oy + $2)) sleep 0.2 click 1 sleep 0.2 \
    mousemove $((ox + 700)) $((oy + 520))
}
wait_audible() {
  for _ in $(seq 100); do
    [ -n "$(tr -d '\000' 2>/dev/null <"$audio" | head -c 1)" ] && return 0
    sleep 0.05
  done
  return 1
}
check_idle() { # what came before
  sleep 1 # the pointer's last move and the close settle
  local ticks_before size_before
  ticks_before=$(ticks) size_before=$(size)
  sleep 10
  local used=$(($(ticks) - ticks_before)) grown=$(($(size) - size_before))
  echo "# after $1: $used ticks in 10 s, disk audio file grew by $grown bytes"
  [ "$used" -eq 0 ] || fail "after $1 the idle program used $used ticks in 10 s"
  [ "$grown" -eq 0 ] || fail "after $1 the disk audio file grew by $grown bytes in 10 s"
  [ "$used" -eq 0 ] && [ "$grown" -eq 0 ] && passed=$((passed + 1))
}

click 50 573 # the commentary
wait_audible || fail "the commentary did not start playing"
click 140 573 # stop
check_idle "a stop"

click 50 573
wait_audible || fail "the commentary did not start again"
# Played to its end: the file stops growing (the recording lasts about 17 s).
recording_bytes=$(($(stat -c %s "$recording") - 44))
last=-1
for _ in $(seq 120); do
  sleep 0.5
  now=$(size)
  [ "$now" -eq "$last" ] && [ "$now" -gt 0 ] && break
  last=$now
done
[ "$(size)" -ge "$recording_bytes" ] ||
  fail "the file holds $(size) bytes, less than the recording's $recording_bytes"
check_idle "the commentary's end"

kill "$app_pid" && wait "$app_pid" 2>/dev/null
app_pid=''
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
