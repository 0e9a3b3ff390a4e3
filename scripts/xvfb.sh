# Sourced by the scripts that need a private X server. start_private_xvfb WORKDIR [SIZE]
# starts Xvfb on a display number it picks itself, waits until it accepts clients, exports
# DISPLAY and leaves the server's pid in xvfb_pid (the caller stops it).
start_private_xvfb() {
  local work=$1 size=${2:-1024x768x24}
  Xvfb -displayfd 3 -screen 0 "$size" -nolisten tcp 3>"$work/displayfd" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/displayfd" ] && break
    sleep 0.1
  done
  [ -s "$work/displayfd" ] || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=:$(tr -dc 0-9 <"$work/displayfd")
}
