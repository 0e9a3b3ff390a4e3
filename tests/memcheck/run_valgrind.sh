#!/usr/bin/env bash
# The program under valgrind's memcheck on a private Xvfb server, driven through a scripted
# session: start, a sweep of the slider by keys and by a drag, the commentary started and
# stopped, then Alt+F4. Passes when the process exits with 0 and valgrind reports no invalid
# read or write and no definite leak.
set -u
exe=$(readlink -f "${1:?usage: run_valgrind.sh path/to/tarvelio}")
supp=$(cd "$(dirname "$0")" && pwd)/valgrind.supp
work=$(mktemp -d /tmp/tarvelio-memcheck.XXXXXX)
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

SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw" \
  valgrind --tool=memcheck --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite \
  --show-leak-kinds=definite --suppressions="$supp" --log-file="$work/memcheck.log" "$exe" &
app_pid=$!

if ! timeout 120 xdotool search --sync --onlyvisible --name 'Lumiraks - Tarvelio' >/dev/null; then
  echo "the window did not appear"; cat "$work/memcheck.log"; exit 1
fi
sleep 3  # valgrind is slow: let the first frames settle
# Client (0, 0) of the centred 800 x 600 window on a 1024 x 768 screen.
ox=112 oy=84
xdotool key Home; for _ in $(seq 40); do xdotool key Right; done; xdotool key End
xdotool mousemove $((ox + 56 + 488)) $((oy + 476)) mousedown 1 mousemove $((ox + 200)) $((oy + 476)) \
  mousemove $((ox + 300)) $((oy + 700)) mouseup 1
xdotool mousemove $((ox + 50)) $((oy + 573)) click 1; sleep 2   # commentary
xdotool mousemove $((ox + 140)) $((oy + 573)) click 1; sleep 1  # stop
xdotool key alt+F4

status=''
for _ in $(seq 600); do
  if ! kill -0 "$app_pid" 2>/dev/null; then
    wait "$app_pid"; status=$?; app_pid=''; break
  fi
  sleep 0.1
done
grep -E 'ERROR SUMMARY|definitely lost|Invalid (read|write)' "$work/memcheck.log"
if [ "$status" = 0 ]; then
  echo "1 passed, 0 failed"
  exit 0
fi
echo "exit status: ${status:-still running}"
cat "$work/memcheck.log"
echo "0 passed, 1 failed"
exit 1
