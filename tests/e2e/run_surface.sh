#!/usr/bin/env bash
# The program as one full-screen surface on three desktops: no window manager, openbox with a
# tint2 panel, and xfwm4 with xfce4-panel. On each, on a private Xvfb server: one top-level
# window titled with the application's title that covers the screen, black everywhere but the
# 800 x 600 main window (found by its pixels), no pixel of a panel at start, after clicks on the
# black area, after Alt+Tab and after the commentary buttons; the keys still reach the slider;
# Alt+F4 and a destroyed window (xdotool windowclose) both end the program with status 0.
#
# Usage: run_surface.sh path/to/tarvelio
set -u

exe=$(readlink -f "${1:?usage: run_surface.sh path/to/tarvelio}")
[ -x "$exe" ] || { echo "not an executable: $exe"; exit 2; }
for tool in Xvfb xdotool import convert xwininfo; do
  command -v "$tool" >/dev/null && continue
  [ -n "${CI:-}" ] && { echo "FAIL: $tool is not installed"; exit 1; }
  echo "SKIP: $tool is not installed"
  exit 77
done

readonly TITLE='Lumiraks - Tarvelio'
readonly WINDOW_COLOUR='#F7F7EF'
work=$(mktemp -d /tmp/tarvelio-surface.XXXXXX)
shots_dir=$(dirname "$exe")/e2e-screenshots
mkdir -p "$shots_dir"
xvfb_pid='' app_pid='' desktop_pids=() dbus_pid=''

stop_app() {
  [ -n "$app_pid" ] || return 0
  kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
  app_pid=''
}
stop_desktop() {
  local pid
  stop_app
  for pid in "${desktop_pids[@]}" $dbus_pid $xvfb_pid; do kill "$pid" 2>/dev/null; done
  for pid in "${desktop_pids[@]}" $xvfb_pid; do wait "$pid" 2>/dev/null; done
  desktop_pids=() dbus_pid='' xvfb_pid=''
}
cleanup() {
  stop_desktop
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# shellcheck source=../../scripts/xvfb.sh
. "$(dirname "$0")/../../scripts/xvfb.sh"

passed=0 failed=0 desktop=''
fail() {
  local saved
  saved="$shots_dir/surface-$desktop-$((++fail_index)).png"
  import -window root "$saved" 2>/dev/null || saved='(no screenshot)'
  echo "  FAIL [$desktop] $*"
  echo "       screenshot: $saved"
  failed=$((failed + 1))
}
pass() { passed=$((passed + 1)); }

wait_until() { # tenths_of_a_second condition
  local i
  for ((i = 0; i < $1; i++)); do
    eval "$2" && return 0
    sleep 0.1
  done
  return 1
}

# Non-black pixels of the screen outside the main window: a panel, a frame, the desktop.
uncovered() { # screenshot
  convert "$1" -fill black -draw "rectangle $main_x,$main_y $((main_x + 799)),$((main_y + 599))" \
    -threshold 0 -format '%[fx:round(mean*w*h)]' info:
}
# The bounding box of the window-coloured pixels: WxH+X+Y.
window_box() { # screenshot
  convert "$1" -fill black +opaque "$WINDOW_COLOUR" -fill white -opaque "$WINDOW_COLOUR" \
    -format '%@' info:
}
screenshot() { import -window root "$work/$1.png" && echo "$work/$1.png"; }
readout_sum() { # screenshot: the temperature readout, right of the slider
  convert "$1" -crop "224x50+$((main_x + 576))+$((main_y + 452))" +repage -depth 8 rgb:- | md5sum
}

expect_covered() { # moment
  local shot count
  sleep 0.4
  shot=$(screenshot covered)
  count=$(uncovered "$shot")
  if [ "$count" = 0 ]; then pass; else fail "$1: $count pixels outside the main window are not black"; fi
}

start_app() {
  stop_app
  xdotool mousemove 1 1
  env SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$exe" >>"$work/app.log" 2>&1 &
  app_pid=$!
  local box
  if ! wait_until 100 '[ -n "$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null)" ]'; then
    fail "no visible window of the program within 10 s"
    return 1
  fi
  # Its first frame is up once the window colour shows, 800 x 600.
  wait_until 50 'box=$(window_box "$(screenshot start)"); [ "${box%%+*}" = 800x600 ]'
  if [ "${box%%+*}" != 800x600 ]; then
    fail "no 800 x 600 area of the window colour on the screen (seen: $box)"
    return 1
  fi
  main_x=$(cut -d+ -f2 <<<"$box") main_y=$(cut -d+ -f3 <<<"$box")
}

# Sets status to the program's exit status once it has ended (it must be waited for by this
# shell, its parent), or to "running" after the timeout.
await_exit() { # tenths
  local state i
  for ((i = 0; i < $1; i++)); do
    state=$(sed 's/.*) //' "/proc/$app_pid/stat" 2>/dev/null | cut -d' ' -f1)
    [ -z "$state" ] || [ "$state" = Z ] && break
    sleep 0.1
  done
  [ -z "$state" ] || [ "$state" = Z ] || { status=running; return; }
  wait "$app_pid"
  status=$?
  app_pid=''
}

check_window_tree() {
  local ids geometry names
  ids=$(xdotool search --onlyvisible --pid "$app_pid")
  [ "$(wc -w <<<"$ids")" = 1 ] || { fail "expected one visible window of the process, found: $ids"; return; }
  names=$(xwininfo -root -tree | grep -c "\"$TITLE\"")
  [ "$names" = 1 ] || fail "expected one window titled '$TITLE' in the tree, found $names"
  [ "$(xdotool getwindowname "$ids")" = "$TITLE" ] || fail "the window is titled '$(xdotool getwindowname "$ids")'"
  geometry=$(xwininfo -id "$ids" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF}
    /Width:/{w=$NF} /Height:/{h=$NF} END{print x, y, w, h}')
  [ "$geometry" = "0 0 1024 768" ] || fail "the window covers $geometry, not the whole 1024 x 768 screen"
  [ "$main_x,$main_y" = "112,84" ] || fail "the main window is at $main_x,$main_y, not centred at 112,84"
  pass
}

# The keys reach the slider: End changes the temperature readout.
check_keys_reach_the_slider() { # moment
  local before after shot
  shot=$(screenshot keys-before)
  before=$(readout_sum "$shot")
  xdotool key End
  wait_until 20 'after=$(readout_sum "$(screenshot keys-after)"); [ "$after" != "$before" ]' ||
    { fail "$1: End did not change the temperature readout"; return; }
  pass
  xdotool key Home
}

run_desktop() { # name
  desktop=$1 fail_index=0
  start_private_xvfb "$work" 1024x768x24 || { fail "Xvfb did not start"; return; }
  export HOME="$work/home-$desktop" XDG_CONFIG_HOME="$work/home-$desktop/.config"
  mkdir -p "$XDG_CONFIG_HOME"
  case $desktop in
    none) ;;
    openbox-tint2)
      openbox --sm-disable >"$work/wm.log" 2>&1 &
      desktop_pids+=($!)
      tint2 >"$work/panel.log" 2>&1 &
      desktop_pids+=($!)
      ;;
    xfwm4-xfce4-panel)
      # The panel's own default layout, so it shows no first-start dialog.
      mkdir -p "$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml"
      cp /etc/xdg/xfce4/panel/default.xml "$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml"
      eval "$(dbus-launch --sh-syntax)"
      dbus_pid=$DBUS_SESSION_BUS_PID
      xfwm4 >"$work/wm.log" 2>&1 &
      desktop_pids+=($!)
      xfce4-panel >"$work/panel.log" 2>&1 &
      desktop_pids+=($!)
      ;;
  esac
  echo "# $desktop on $DISPLAY"
  if [ "$desktop" != none ]; then
    # The panels are drawn: the check below would mean nothing on a black screen.
    wait_until 300 '[ "$(convert "$(screenshot desktop)" -threshold 0 -format "%[fx:round(mean*w*h)]" info:)" -gt 1000 ]' ||
      { fail "the desktop's panel never appeared"; stop_desktop; return; }
    sleep 1
  fi

  if start_app; then
    check_window_tree
    expect_covered "at start"
    check_keys_reach_the_slider "at start"
    xdotool mousemove 5 5 click 1 sleep 0.2 mousemove 1000 700 click 1 sleep 0.2 mousemove $((main_x - 3)) 400 click 1
    expect_covered "after clicks on the black area"
    check_keys_reach_the_slider "after clicks on the black area"
    xdotool key alt+Tab
    sleep 0.5
    expect_covered "after Alt+Tab"
    check_keys_reach_the_slider "after Alt+Tab"
    xdotool mousemove $((main_x + 60)) $((main_y + 573)) click 1 sleep 0.3 \
      mousemove $((main_x + 140)) $((main_y + 573)) click 1 sleep 0.2 mousemove 1 1
    expect_covered "after the commentary buttons"
    xdotool key alt+F4
    await_exit 30
    if [ "$status" = 0 ]; then pass; else fail "Alt+F4: exit status $status, expected 0"; fi
  fi

  # Another client destroys the window (XDestroyWindow): a close, not an X error exit.
  if start_app; then
    xdotool windowclose "$(xdotool search --onlyvisible --pid "$app_pid")"
    await_exit 50
    if [ "$status" = 0 ]; then pass; else fail "xdotool windowclose: exit status $status, expected 0"; fi
  fi
  stop_desktop
}

desktops="none"
if command -v openbox >/dev/null && command -v tint2 >/dev/null; then
  desktops+=" openbox-tint2"
elif [ -n "${CI:-}" ]; then
  fail "openbox or tint2 is not installed"
fi
if command -v xfwm4 >/dev/null && command -v xfce4-panel >/dev/null && command -v dbus-launch >/dev/null; then
  desktops+=" xfwm4-xfce4-panel"
elif [ -n "${CI:-}" ]; then
  fail "xfwm4, xfce4-panel or dbus-launch is not installed"
fi
for name in ${SURFACE_DESKTOPS:-$desktops}; do
  run_desktop "$name"
  sed 's/^/       app: /' "$work/app.log" | tail -n 5
  : >"$work/app.log"
done

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
