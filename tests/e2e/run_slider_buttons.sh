#!/usr/bin/env bash
# The slider and the commentary buttons under a real X server (private Xvfb, openbox), driven
# by xdotool: a second button clicked during a channel press, the keypad keys with NumLock
# either way, the focus frame that waits for the keyboard, and a button's lowest pixel row.
# Each scenario starts the program afresh; verdicts come from screenshot pixels.
#
# Usage: run_slider_buttons.sh path/to/tarvelio
#
# shellcheck disable=SC2016 # conditions in single quotes are evaluated later, by wait_until
set -u

exe=$(readlink -f "${1:?usage: run_slider_buttons.sh path/to/tarvelio}")
[ -x "$exe" ] || { echo "not an executable: $exe"; exit 2; }
for tool in Xvfb openbox xdotool import convert xwininfo; do
  command -v "$tool" >/dev/null && continue
  [ -n "${CI:-}" ] && { echo "FAIL: $tool is not installed"; exit 1; }
  echo "SKIP: $tool is not installed"
  exit 77
done

readonly TITLE='Lumiraks - Tarvelio'
readonly WINDOW_COLOUR=F7F7EF
readonly SLIDER_LEFT=48 SLIDER_TOP=464 SLIDER_WIDTH=505 SLIDER_HEIGHT=25

work=$(mktemp -d /tmp/tarvelio-slider.XXXXXX)
xvfb_pid='' wm_pid='' app_pid=''
cleanup() {
  stop_app
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

now_ms() { local t=${EPOCHREALTIME/./}; echo $((t / 1000)); }

wait_until() { # timeout_ms condition
  local deadline=$(($(now_ms) + $1))
  until eval "$2"; do
    [ "$(now_ms)" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

# shellcheck source=../../scripts/xvfb.sh
. "$(dirname "$0")/../../scripts/xvfb.sh"
start_private_xvfb "$work" || exit 2
cat >"$work/rc.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <desktops><number>1</number></desktops>
  <mouse>
    <context name="Client">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
  </mouse>
</openbox_config>
EOF
openbox --sm-disable --config-file "$work/rc.xml" >"$work/openbox.log" 2>&1 &
wm_pid=$!
wait_until 10000 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' ||
  { echo "openbox did not start"; cat "$work/openbox.log"; exit 2; }

# ---------------------------------------------------------------- the program

start_app() { # [VAR=value...]: extra environment
  stop_app
  xdotool mousemove 1 1 # away from every control
  env SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy LC_ALL=cs_CZ.UTF-8 "$@" "$exe" \
    >>"$work/app.log" 2>&1 &
  app_pid=$!
  local id geometry
  main_id=''
  wait_until 10000 'for id in $(xdotool search --onlyvisible --name "^$TITLE\$" 2>/dev/null); do
      geometry=$(xwininfo -id "$id" | awk "/Absolute upper-left X/{x=\$NF} /Absolute upper-left Y/{y=\$NF}
        /Width:/{w=\$NF} /Height:/{h=\$NF} END{print x, y, w, h}")
      [[ $geometry == *" 800 600" ]] && main_id=$id && read -r main_x main_y _ <<<"$geometry"
    done; [ -n "$main_id" ]' || { fail "the main window did not appear within 10 s"; return 1; }
  wait_until 3000 '[ "$(xdotool getwindowfocus)" = "$main_id" ]' ||
    { fail "the main window did not get the keyboard focus"; return 1; }
  sleep 0.3 # the first frames are out
}

stop_app() {
  [ -n "$app_pid" ] || return 0
  kill "$app_pid" 2>/dev/null
  wait "$app_pid" 2>/dev/null
  app_pid=''
}

# ---------------------------------------------------------------- screen reading

shot="$work/shot.ppm"
grab() { import -window root "$shot"; }

# Colours (RRGGBB) of client pixels given as "x,y", in one line.
pixels() {
  local format='' point
  for point; do format+="%[hex:p{$((main_x + ${point%,*})),$((main_y + ${point#*,}))}] "; done
  convert "$shot" -depth 8 -format "$format" info:
}

# Client column of the thumb's centre, read on a row below the channel that only the thumb
# covers; "none" when no thumb is there.
thumb_centre() {
  convert "$shot" -crop "${SLIDER_WIDTH}x1+$((main_x + SLIDER_LEFT))+$((main_y + SLIDER_TOP + 17))" \
    +repage -depth 8 txt:- |
    awk -v window="#$WINDOW_COLOUR" -v left=$SLIDER_LEFT '
      NR > 1 && $3 != window { split($1, at, /[,:]/); x = at[1] + left; if (first == "") first = x; last = x }
      END { print (first == "" ? "none" : (first + last) / 2) }'
}

# Where the thumb's centre stands at a temperature: the channel starts 8 px into the slider and
# the centre travels over its 488 columns.
thumb_x() { echo $((SLIDER_LEFT + 8 + (($1 + 50) * 488 + 200) / 400)); }

# The slider's dotted focus frame: black dots on its outermost pixels. Prints "shown",
# "hidden", or what a broken frame looks like.
focus_frame() {
  local right=$((SLIDER_LEFT + SLIDER_WIDTH - 1)) bottom=$((SLIDER_TOP + SLIDER_HEIGHT - 1))
  local seen
  seen=$(pixels "$SLIDER_LEFT,$SLIDER_TOP" "$((SLIDER_LEFT + 200)),$SLIDER_TOP" \
    "$SLIDER_LEFT,$((SLIDER_TOP + 12))" "$right,$((SLIDER_TOP + 12))" "$((SLIDER_LEFT + 200)),$bottom")
  case $seen in
    "000000 000000 000000 000000 000000 ") echo shown ;;
    "$WINDOW_COLOUR $WINDOW_COLOUR $WINDOW_COLOUR $WINDOW_COLOUR $WINDOW_COLOUR ") echo hidden ;;
    *) echo "broken: $seen" ;;
  esac
}

# Pixels of a client rectangle whose red exceeds their blue by more than 80: the hovered
# (red-orange) button pictures; the idle ones are grey.
reddish_count() { # x y w h
  convert "$shot" -crop "$3x$4+$((main_x + $1))+$((main_y + $2))" +repage -depth 8 txt:- |
    awk -F'[(),]' 'NR > 1 && $3 - $5 > 80 { n++ } END { print n + 0 }'
}

# Waits until the thumb stands at a temperature; on failure says where it was.
expect_thumb_at() { # label celsius
  local want
  want=$(thumb_x "$2")
  wait_until 3000 'grab; [ "$(thumb_centre)" = "$want" ]' ||
    fail "$1: thumb centre expected at client x $want ($2 °C), seen at $(thumb_centre)"
}

# ---------------------------------------------------------------- verdicts

scenario_failed=0
fail() {
  echo "  FAIL [$scenario] $*"
  scenario_failed=1
}

# ---------------------------------------------------------------- scenarios

# Left pressed on the channel far right of the thumb pages toward the pointer; a right click
# in the middle of it must not keep the paging going once the left button is up. Only the
# mouse was used, so no focus frame; the first key brings it.
scenario_right_click_during_press() {
  start_app || return
  grab
  [ "$(focus_frame)" = hidden ] || fail "at start: focus frame $(focus_frame), expected hidden"
  local y=$((main_y + SLIDER_TOP + 12)) released later
  xdotool mousemove $((main_x + $(thumb_x 300))) "$y" mousedown 1 sleep 0.8 click 3 sleep 0.3 mouseup 1
  sleep 0.2
  grab
  released=$(thumb_centre)
  [ "$released" != none ] && [ "$released" -gt "$(thumb_x 21)" ] && [ "$released" -lt "$(thumb_x 290)" ] ||
    fail "after the press: thumb centre at $released, expected between 21 and 290 °C"
  sleep 1.5
  grab
  later=$(thumb_centre)
  [ "$later" = "$released" ] ||
    fail "the thumb moved on after the left button was released: client x $released, 1.5 s later $later"
  [ "$(focus_frame)" = hidden ] || fail "after mouse use only: focus frame $(focus_frame), expected hidden"
  # The next press starts afresh: a click left of the thumb pages one degree (a pixel or two).
  xdotool mousemove $((main_x + SLIDER_LEFT + 10)) "$y" click 1
  wait_until 2000 'grab; [ "$(thumb_centre)" != "$later" ]'
  sleep 0.6
  grab
  [ $((later - $(thumb_centre))) -ge 1 ] && [ $((later - $(thumb_centre))) -le 2 ] ||
    fail "a click left of the thumb at client x $later moved it to $(thumb_centre), expected one degree left"
  [ "$(focus_frame)" = hidden ] || fail "after mouse use only: focus frame $(focus_frame), expected hidden"
  xdotool key Right
  wait_until 2000 'grab; [ "$(focus_frame)" = shown ]' ||
    fail "after the Right key: focus frame $(focus_frame), expected shown"
}

# The keypad's Home, End, Page Up and Page Down, once as KP_Home etc. (xdotool sends them with
# NumLock off) and once as the digits 7, 1, 9, 3 (sent with NumLock on).
scenario_keypad() {
  start_app || return
  local step key celsius
  for step in KP_Home:-50 KP_Next:-49 KP_End:350 KP_Prior:349 KP_7:-50 KP_3:-49 KP_1:350 KP_9:349; do
    key=${step%%:*} celsius=${step#*:}
    xdotool key "$key"
    expect_thumb_at "$key" "$celsius"
  done
  [ "$(focus_frame)" = shown ] || fail "after keypad keys: focus frame $(focus_frame), expected shown"
}

# The hovered commentary picture is a row shorter than the idle one. Along the button's lowest
# row it stays red at every step, and a click there starts the commentary.
scenario_lowest_row() {
  start_app SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw" || return
  local x red row=$((560 + 26))
  for x in 20 21 22 30 31 50 51 52 80 105; do
    xdotool mousemove $((main_x + x)) $((main_y + row))
    sleep 0.15
    grab
    red=$(reddish_count 16 560 94 27)
    [ "$red" -gt 50 ] || fail "pointer on the lowest row at client x $x: $red red-orange pixels, expected the hovered picture"
  done
  xdotool click 1
  wait_until 3000 '[ -s "$work/audio.raw" ] && [ -n "$(tr -d "\\000" <"$work/audio.raw" | head -c 1)" ]' ||
    fail "a click on the red button's lowest row did not start the commentary"
  xdotool mousemove $((main_x + x)) $((main_y + row + 1))
  wait_until 2000 'grab; [ "$(reddish_count 16 560 94 27)" = 0 ]' ||
    fail "the button stayed red with the pointer a row below it"
}

# ---------------------------------------------------------------- the run

passed=0 failed=0
for name in ${E2E_SCENARIOS:-right_click_during_press keypad lowest_row}; do
  scenario=$name scenario_failed=0
  started=$(now_ms)
  "scenario_$name"
  stop_app
  if [ "$scenario_failed" = 0 ]; then
    passed=$((passed + 1))
    echo "ok   $name ($(($(now_ms) - started)) ms)"
  else
    failed=$((failed + 1))
    echo "FAIL $name"
    tail -n 20 "$work/app.log" | sed 's/^/       app: /'
  fi
  : >"$work/app.log"
done
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
