#!/usr/bin/env bash
# The Debian package as a pupil meets it: unpacked into a temporary root (dpkg-deb -x), the
# launcher's Exec found on that root's PATH, the program started from there on a private
# Xvfb server with openbox. Its window must appear with the launcher's class and the icon in
# every size with transparent corners, and a click on the close icon must end it with status 0.
# 77 means a tool it needs is not installed.
#
# Usage: run_package.sh BUILD_DIR
set -u
build=$(readlink -f "${1:?usage: run_package.sh BUILD_DIR}")
for tool in cpack dpkg-deb Xvfb openbox xdotool xprop xwininfo; do
  command -v "$tool" >/dev/null && continue
  [ -n "${CI:-}" ] && { echo "FAIL: $tool is not installed"; exit 1; }
  echo "SKIP: $tool is not installed"
  exit 77
done
readonly ID=cz.lumiraks.Tarvelio TITLE='Lumiraks - Tarvelio'
work=$(mktemp -d /tmp/tarvelio-e2e-package.XXXXXX)
xvfb_pid='' wm_pid='' app_pid=''
cleanup() {
  local pid
  for pid in $app_pid $wm_pid $xvfb_pid; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

passed=0 failed=0
pass() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); echo "FAIL: $*"; }
check() { # what expected actual
  if [ "$2" = "$3" ]; then pass; else fail "$1: expected '$2', saw '$3'"; fi
}
finish() { echo "$passed passed, $failed failed"; [ "$failed" -eq 0 ]; exit; }

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log"; fail "cpack did not build the package"; finish; }
root=$work/root
dpkg-deb -x "$work"/out/tarvelio_*.deb "$root" || { fail "dpkg-deb -x"; finish; }

desktop=$root/usr/share/applications/$ID.desktop
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
program=$(PATH=$root/usr/bin command -v "${exec_line%% *}")
check "the launcher's Exec on the unpacked root's PATH" "$root/usr/bin/tarvelio" "$program"
[ -x "$program" ] || finish

# shellcheck source=../../scripts/xvfb.sh
. "$(dirname "$0")/../../scripts/xvfb.sh"
start_private_xvfb "$work" 1024x768x24 || { fail "Xvfb did not start"; finish; }
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done

# Started as the launcher would: from the home directory, with nothing on the command line.
(cd ~ && exec env SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$program") >"$work/app.log" 2>&1 &
app_pid=$!
main_id=''
for _ in $(seq 100); do
  for id in $(xdotool search --onlyvisible --name "^$TITLE\$" 2>/dev/null); do
    xwininfo -id "$id" | grep -q 'Width: 800' && main_id=$id
  done
  [ -n "$main_id" ] && break
  sleep 0.1
done
[ -n "$main_id" ] || { cat "$work/app.log"; fail "the main window did not appear within 10 s"; finish; }
pass

check "WM_CLASS (the launcher's StartupWMClass)" \
  "\"tarvelio\", \"$(sed -n 's/^StartupWMClass=//p' "$desktop")\"" \
  "$(xprop -id "$main_id" WM_CLASS | sed 's/^[^=]*= //')"

# _NET_WM_ICON as numbers: width, height, then width * height ARGB pixels, for each size.
xprop -len 100000000 -notype -id "$main_id" 32c _NET_WM_ICON |
  sed 's/^[^=]*= //' | tr -d ' ' | tr ',' '\n' >"$work/icon"
icon_report=$(awk '
  { v[NR] = $1 }
  END {
    i = 1; sizes = ""; corners = "transparent"; centres = "opaque"
    while (i < NR) {
      w = v[i]; h = v[i + 1]; p = i + 2
      if (w <= 0 || h <= 0 || p + w * h - 1 > NR) { sizes = sizes " broken"; break }
      sizes = sizes " " w "x" h
      split(p " " p + w - 1 " " p + (h - 1) * w " " p + h * w - 1, corner, " ")
      for (c in corner) if (int(v[corner[c]] / 16777216) != 0) corners = "opaque at " w
      if (int(v[p + int(h / 2) * w + int(w / 2)] / 16777216) != 255) centres = "see-through at " w
      i = p + w * h
    }
    print substr(sizes, 2) "; corners " corners "; centres " centres
  }' "$work/icon")
check "_NET_WM_ICON" \
  "256x256 128x128 64x64 48x48 32x32 24x24 22x22 16x16; corners transparent; centres opaque" \
  "$icon_report"

geometry=$(xwininfo -id "$main_id" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} END{print x, y}')
read -r main_x main_y <<<"$geometry"
xdotool mousemove "$((main_x + 780))" "$((main_y + 12))" click 1 # the close icon
status=running
for _ in $(seq 50); do
  kill -0 "$app_pid" 2>/dev/null || { wait "$app_pid"; status=$?; break; }
  sleep 0.1
done
[ "$status" = running ] || app_pid=''
check "exit status after a click on the close icon" 0 "$status"
finish
