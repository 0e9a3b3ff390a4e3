#!/usr/bin/env bash
# The one way this project starts a private X server.
#
# Sourced: start_private_xvfb WORKDIR [SIZE] [FBDIR] starts Xvfb on a display number it picks
# itself, waits until it accepts clients, exports DISPLAY and leaves the server's pid in
# xvfb_pid (the caller stops it). SIZE is WIDTHxHEIGHTxDEPTH (1024x768x24 unless given); with
# FBDIR the server also keeps its screen as an XWD file there (FBDIR/Xvfb_screen0), which a
# checker can read without a round trip to the server. The server's output goes to
# WORKDIR/xvfb.log.
#
# Run as a program with the same arguments, it starts the server, prints "DISPLAY PID" and
# leaves the server running, for callers that are not shell scripts.
start_private_xvfb() {
  local work=$1 size=${2:-1024x768x24} fbdir=${3:-}
  # -noreset: the server stays as it is when its last client leaves; a reset then would refuse
  # the next client (a program started right after a probe) while it runs.
  Xvfb -displayfd 3 -noreset -screen 0 "$size" ${fbdir:+-fbdir "$fbdir"} -nolisten tcp \
    3>"$work/displayfd" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 200); do
    [ -s "$work/displayfd" ] && break
    sleep 0.05
  done
  [ -s "$work/displayfd" ] || {
    echo "Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    kill "$xvfb_pid" 2>/dev/null
    return 1
  }
  DISPLAY=:$(tr -dc 0-9 <"$work/displayfd")
  export DISPLAY
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  start_private_xvfb "$@" || exit 1
  echo "$DISPLAY $xvfb_pid"
fi
