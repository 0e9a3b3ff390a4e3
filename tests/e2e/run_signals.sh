#!/usr/bin/env bash
# SIGTERM and SIGINT end the program within a second with status 0, also while the X server
# does not answer (stopped with SIGSTOP): during the start, when the program waits for the
# server's first reply, and once its windows are up.
#
# Usage: run_signals.sh path/to/tarvelio
set -u
exe=$(readlink -f "${1:?usage: run_signals.sh path/to/tarvelio}")
work=$(mktemp -d /tmp/tarvelio-signals.XXXXXX)
xvfb_pid='' app_pid=''
cleanup() {
  [ -n "$xvfb_pid" ] && kill -CONT "$xvfb_pid" 2>/dev/null
  [ -n "$app_pid" ] && kill -KILL "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=../../scripts/xvfb.sh
. "$(dirname "$0")/../../scripts/xvfb.sh"
start_private_xvfb "$work" || exit 1
# Job control: without it a background job starts with SIGINT ignored, as a shell's
# background jobs do, and the program rightly keeps it ignored.
set -m

passed=0 failed=0
fail() { failed=$((failed + 1)); echo "FAIL: $*"; }

# Sets status to the exit status once the program has ended, or to "running" after 1 s.
wait_exit_within_a_second() {
  local state
  for _ in $(seq 50); do
    state=$(sed 's/.*) //' "/proc/$app_pid/stat" 2>/dev/null | cut -d' ' -f1)
    if [ -z "$state" ] || [ "$state" = Z ]; then
      wait "$app_pid"
      status=$?
      app_pid=''
      return
    fi
    sleep 0.02
  done
  status=running
}

for signal in TERM INT; do
  for moment in starting running; do
    name="SIG$signal while the X server is stopped, $moment"
    SDL_AUDIODRIVER=dummy "$exe" >"$work/app.log" 2>&1 &
    app_pid=$!
    if [ "$moment" = running ]; then
      timeout 20 xdotool search --sync --onlyvisible --name 'Lumiraks - Tarvelio' >/dev/null ||
        { fail "$name: the window did not appear"; kill -KILL "$app_pid"; continue; }
      kill -STOP "$xvfb_pid"
    else
      kill -STOP "$xvfb_pid"
      sleep 0.5 # the program is now waiting for the server's reply
    fi
    kill "-$signal" "$app_pid"
    wait_exit_within_a_second
    kill -CONT "$xvfb_pid"
    if [ "$status" = running ]; then
      fail "$name: still running a second after the signal"
      kill -KILL "$app_pid" && wait "$app_pid" 2>/dev/null
      app_pid=''
    elif [ "$status" != 0 ]; then
      fail "$name: exit status $status"
      cat "$work/app.log"
    else
      passed=$((passed + 1))
    fi
  done
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
