#!/usr/bin/env bash
# The program starts no other process and creates no file: a whole run that plays the
# commentary, under `strace -f`, shows no execve but its own, no clone that makes a process
# rather than a thread, and no open with O_CREAT but the disk sound driver's file. Once with
# no session bus (where the message bus library would launch one) and once with one running.
#
# Usage: run_no_processes.sh path/to/tarvelio
set -u
exe=$(readlink -f "${1:?usage: run_no_processes.sh path/to/tarvelio}")
for tool in strace dbus-daemon; do
  command -v "$tool" >/dev/null && continue
  [ -n "${CI:-}" ] && { echo "FAIL: $tool is not installed"; exit 1; }
  echo "SKIP: $tool is not installed"
  exit 77
done
work=$(mktemp -d /tmp/tarvelio-processes.XXXXXX)
xvfb_pid='' app_pid='' bus_pid=''
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=../../scripts/xvfb.sh
. "$(dirname "$0")/../../scripts/xvfb.sh"
start_private_xvfb "$work" || exit 1
ox=112 oy=84 # client (0, 0) of the centred main window
passed=0 failed=0
fail() { failed=$((failed + 1)); echo "FAIL: $*"; }

run_traced() { # name env-arguments...: these say whether there is a session bus
  local name=$1 trace=$work/trace audio=$work/audio.raw status
  shift
  rm -f "$trace" "$audio"
  # A home of its own, so whatever would be written there is written where we look.
  # The leak checker cannot run under ptrace: off in sanitizer builds.
  env "$@" HOME="$work/home" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$audio" \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    strace -f -qq -o "$trace" -e trace=execve,execveat,fork,vfork,clone,clone3,open,openat,creat \
    "$exe" >"$work/app.log" 2>&1 &
  app_pid=$!
  if ! timeout 30 xdotool search --sync --onlyvisible --name 'Lumiraks - Tarvelio' >/dev/null; then
    fail "$name: the window did not appear"
    return
  fi
  sleep 0.5 # the first frame is out
  xdotool mousemove $((ox + 50)) $((oy + 573)) sleep 0.2 click 1 sleep 0.2 \
    mousemove $((ox + 700)) $((oy + 520))
  for _ in $(seq 100); do
    [ -n "$(tr -d '\000' 2>/dev/null <"$audio" | head -c 1)" ] && break
    sleep 0.05
  done
  [ -n "$(tr -d '\000' 2>/dev/null <"$audio" | head -c 1)" ] ||
    fail "$name: the commentary did not start playing"
  sleep 1
  xdotool mousemove $((ox + 780)) $((oy + 12)) sleep 0.2 click 1 # the close icon
  timeout 10 tail --pid="$app_pid" -f /dev/null
  wait "$app_pid"
  status=$?
  app_pid=''
  [ "$status" -eq 0 ] || { fail "$name: exit status $status"; cat "$work/app.log"; }

  local execs processes created
  execs=$(grep -cE '^[0-9]+ +execve(at)?\(' "$trace")
  processes=$(grep -E '^[0-9]+ +(fork|vfork|clone3?)\(' "$trace" | grep -v CLONE_THREAD)
  created=$(grep -E '^[0-9]+ +(open|openat|creat)\(' "$trace" | grep -E 'O_CREAT|creat\(' |
    grep -vF "\"$audio\"")
  local before=$failed
  [ "$execs" -eq 1 ] || fail "$name: $execs execve calls:
$(grep -E 'execve' "$trace")"
  [ -z "$processes" ] || fail "$name: processes started:
$processes"
  [ -z "$created" ] || fail "$name: files created:
$created"
  [ -e "$work/home" ] && fail "$name: something was written under the home folder"
  grep -qF "\"$audio\"" "$trace" || fail "$name: the trace does not show the sound file opened"
  [ "$failed" -eq "$before" ] && passed=$((passed + 1))
}

# No bus: libdbus would look for one in the runtime folder, then launch one.
run_traced "no session bus" -u DBUS_SESSION_BUS_ADDRESS -u XDG_RUNTIME_DIR

bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 --nopidfile) ||
  { echo "dbus-daemon did not start"; exit 1; }
bus_address=$(sed -n 1p <<<"$bus") bus_pid=$(sed -n 2p <<<"$bus")
run_traced "a session bus running" DBUS_SESSION_BUS_ADDRESS="$bus_address"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
