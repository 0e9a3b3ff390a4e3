#!/usr/bin/env bash
# End-to-end checks of the real executable: an Xvfb server with openbox as the window manager,
# input through xdotool, verdicts from screenshot pixels, the window tree and the exit status.
# Each scenario starts the program afresh. Failures keep their screenshot in the build
# directory (e2e-screenshots/) and the run goes on; the summary line decides the exit status.
#
# Usage: run_e2e.sh path/to/tarvelio
#
# shellcheck disable=SC2016 # conditions in single quotes are evaluated later, by wait_until
set -u

exe=$(readlink -f "${1:?usage: run_e2e.sh path/to/tarvelio}")
[ -x "$exe" ] || { echo "not an executable: $exe"; exit 2; }
for tool in Xvfb openbox xdotool import convert xwininfo xprop perl; do
  command -v "$tool" >/dev/null && continue
  # In CI a missing tool is a missing install step, not a reason to skip.
  [ -n "${CI:-}" ] && { echo "FAIL: $tool is not installed"; exit 1; }
  echo "SKIP: $tool is not installed"
  exit 77
done

readonly TITLE='Lumiraks - Tarvelio'
readonly WINDOW_COLOUR=F7F7EF
readonly TOOLTIP_COLOUR=FFFFE1
readonly ROW_TOPS="88 147 206 266 325 384" # Fe Cu Zn Pb CuZn Al
readonly OVERVIEW_LEFT=56 REFERENCE_LINE=256 # Shape4, drawn over the overview bars
readonly DETAIL_LEFT=312 DETAIL_MARK=412     # Shape1, drawn over the detail bars

shots_dir=$(dirname "$exe")/e2e-screenshots
work=$(mktemp -d /tmp/tarvelio-e2e.XXXXXX)
mkdir -p "$shots_dir" && rm -f "$shots_dir"/*.png
xvfb_pid='' wm_pid='' app_pid=''

cleanup() {
  stop_app
  stop_server
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

now_ms() { local t=${EPOCHREALTIME/./}; echo $((t / 1000)); }
repeat() { printf "$1 %.0s" $(seq "$2"); } # key count -> "key key ... "

# ---------------------------------------------------------------- X server and window manager

# openbox with only the bindings the scenarios use. Alt+Middle on a window sends it a close
# request (WM_DELETE_WINDOW) whether or not it has the focus: the one way to ask the backdrop
# to close, since activating it hands the focus straight back to the main window.
cat >"$work/rc.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <desktops><number>1</number></desktops>
  <keyboard>
    <keybind key="A-F4"><action name="Close"/></keybind>
  </keyboard>
  <mouse>
    <context name="Client">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="A-Middle" action="Press"><action name="Close"/></mousebind>
    </context>
  </mouse>
</openbox_config>
EOF

start_server() { # width height
  screen_w=$1 screen_h=$2
  : >"$work/displayfd"
  # -displayfd lets the server pick a free display and tells us once it accepts clients.
  Xvfb -displayfd 3 -screen 0 "${screen_w}x${screen_h}x24" -fbdir "$work" -nolisten tcp \
    3>"$work/displayfd" \
    >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  local deadline=$(($(now_ms) + 10000)) number=''
  until number=$(tr -dc 0-9 <"$work/displayfd") && [ -n "$number" ]; do
    [ "$(now_ms)" -lt "$deadline" ] || { echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 2; }
    sleep 0.05
  done
  export DISPLAY=:$number
  openbox --sm-disable --config-file "$work/rc.xml" >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  deadline=$(($(now_ms) + 10000))
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    [ "$(now_ms)" -lt "$deadline" ] || { echo "openbox did not start:"; cat "$work/openbox.log"; exit 2; }
    sleep 0.05
  done
  echo "# display $DISPLAY at ${screen_w}x${screen_h}"
}

stop_server() {
  local pid
  for pid in $wm_pid $xvfb_pid; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  wm_pid='' xvfb_pid=''
}

# ---------------------------------------------------------------- the program

# Sets main_id/main_x/main_y (the 800 x 600 window) and back_id (the full-screen backdrop).
find_windows() { # timeout_ms
  local deadline=$(($(now_ms) + $1)) id geometry
  main_id='' back_id=''
  while :; do
    for id in $(xdotool search --onlyvisible --name "^$TITLE\$" 2>/dev/null); do
      geometry=$(xwininfo -id "$id" 2>/dev/null |
        awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF}
             /Width:/{w=$NF} /Height:/{h=$NF} END{print x, y, w, h}')
      case $geometry in
        *" 800 600") main_id=$id && read -r main_x main_y _ <<<"$geometry" ;;
        "0 0 $screen_w $screen_h") back_id=$id ;;
      esac
    done
    [ -n "$main_id" ] && [ -n "$back_id" ] && return 0
    [ "$(now_ms)" -lt "$deadline" ] || return 1
    sleep 0.02
  done
}

start_app() { # [VAR=value...]: extra environment
  stop_app
  xdotool mousemove 1 1 # away from every control: no hover, no tooltip
  env SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy LC_ALL=cs_CZ.UTF-8 "$@" "$exe" \
    >>"$work/app.log" 2>&1 &
  app_pid=$!
  # the same wait as `xdotool search --sync --onlyvisible`, polled faster and bounded
  find_windows 10000 || { fail "the two windows titled '$TITLE' did not appear within 10 s"; return 1; }
  wait_until 3000 '[ "$(xdotool getwindowfocus)" = "$main_id" ]' ||
    { fail "the main window did not get the keyboard focus after start"; return 1; }
}

# Sets exit_status to the program's exit status once it has ended, or to "running" after the
# timeout. (The process table keeps an ended child as a zombie until it is waited for.)
wait_exit() { # timeout_ms
  local deadline=$(($(now_ms) + $1)) state
  while state=$(sed 's/.*) //' "/proc/$app_pid/stat" 2>/dev/null | cut -d' ' -f1) &&
    [ -n "$state" ] && [ "$state" != Z ]; do
    [ "$(now_ms)" -lt "$deadline" ] || { exit_status=running; return; }
    sleep 0.02
  done
  wait "$app_pid"
  exit_status=$?
  app_pid=''
}

stop_app() {
  [ -n "$app_pid" ] || return 0
  kill "$app_pid" 2>/dev/null
  wait_exit 2000
  [ "$exit_status" = running ] && kill -9 "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
  app_pid=''
}

# ---------------------------------------------------------------- screen reading

shot="$work/shot.ppm"
grab() { import -window root "$shot"; }

# Colours (RRGGBB) of screen pixels, given as "x,y" pairs, in one line.
pixels() { # file x,y...
  local file=$1 format='' point
  shift
  for point; do format+="%[hex:p{$point}] "; done
  convert "$file" -depth 8 -format "$format" info:
}

client() { echo "$((main_x + $1)),$((main_y + $2))"; } # client x y -> screen "x,y"

# Checksum of a client rectangle of the main window.
region_sum() { # file x y w h
  convert "$1" -crop "$4x$5+$((main_x + $2))+$((main_y + $3))" +repage -depth 8 rgb:- | md5sum | cut -c1-32
}

# The widths of bars that start at client x = left, read on the middle row of each bar.
# A bar's last column is its black outline; after it the window colour begins. The mark drawn
# over the bars at x = mark is black too: a bar ending just before it is told apart from one
# ending on it by the column before the mark (outline black, or bar fill).
bar_widths() { # file left mark
  local file=$1 left=$2 mark=$3 top crops=()
  for top in $ROW_TOPS; do
    crops+=('(' mpr:shot -crop "800x1+$main_x+$((main_y + top + 15))" +repage ')')
  done
  convert "$file" -depth 8 -write mpr:shot +delete "${crops[@]}" -append txt:- |
    awk -v left="$left" -v mark="$mark" -v rows=6 -v window="#$WINDOW_COLOUR" '
      NR > 1 { split($1, at, /[,:]/); colour[at[2], at[1]] = $3 }
      END {
        for (r = 0; r < rows; r++) {
          x = left
          while (x < 800 && colour[r, x] != window) x++
          if (x == 800) width = "none"
          else if (colour[r, x - 1] != "#000000") width = "no-outline@" x - 1
          else if (x - 1 == mark && colour[r, mark - 1] == "#000000") width = mark - left
          else width = x - left
          printf "%s%s", (r ? " " : ""), width
        }
        print ""
      }'
}

# Pixels of a client rectangle whose red exceeds their blue by more than 80: the hovered
# (red-orange) button pictures; the idle ones are grey.
reddish_count() { # file x y w h
  convert "$1" -crop "$4x$5+$((main_x + $2))+$((main_y + $3))" +repage -depth 8 txt:- |
    awk -F'[(),]' 'NR > 1 && $3 - $5 > 80 { n++ } END { print n + 0 }'
}

colour_count() { # file colour x y w h   (screen rectangle)
  convert "$1" -crop "$5x$6+$3+$4" +repage -depth 8 txt:- | grep -ci "#$2"
}

# ---------------------------------------------------------------- verdicts

scenario_failed=0
fail() {
  local saved="$shots_dir/$scenario-$((++fail_index)).png"
  import -window root "$saved" 2>/dev/null || saved='(no screenshot)'
  echo "  FAIL [$scenario] $*"
  echo "       screenshot: $saved"
  scenario_failed=1
}

wait_until() { # timeout_ms condition
  local deadline=$(($(now_ms) + $1))
  until eval "$2"; do
    [ "$(now_ms)" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

# "." in an expected list matches any width (the published values name only some rods).
widths_match() { # expected got
  awk -v want="$1" -v got="$2" 'BEGIN {
    n = split(want, w, " "); split(got, g, " ")
    for (i = 1; i <= n; i++) if (w[i] != "." && w[i] != g[i]) exit 1 }'
}

# Screenshots until both bar sets show the expected widths in two grabs in a row (the repaint
# follows the input asynchronously, and a long key sequence passes through other widths on its
# way), at most ~3 s; a mismatch reports the widths last seen.
expect_widths() { # label overview detail
  local deadline=$(($(now_ms) + 3000)) overview detail matched=0
  while :; do
    grab
    overview=$(bar_widths "$shot" $OVERVIEW_LEFT $REFERENCE_LINE)
    detail=$(bar_widths "$shot" $DETAIL_LEFT $DETAIL_MARK)
    if widths_match "$2" "$overview" && widths_match "$3" "$detail"; then
      [ $((++matched)) = 2 ] && return 0
      continue
    fi
    matched=0
    [ "$(now_ms)" -lt "$deadline" ] || break
    sleep 0.1
  done
  fail "$1: overview bars expected [$2] seen [$overview]; detail bars expected [$3] seen [$detail]"
  return 1
}

expect_exit_zero() { # what timeout_ms
  wait_exit "$2"
  [ "$exit_status" = 0 ] && return
  fail "$1: expected exit status 0 within $2 ms, got: $exit_status"
}

# ---------------------------------------------------------------- scenarios

readonly AT_20="200 200 200 200 200 200" DETAIL_20="100 100 100 100 100 100"
readonly AT_MINUS_50="195 194 190 197 193 191" DETAIL_MINUS_50="93 91 85 96 90 87"
readonly AT_350="219 228 244 209 231 239" DETAIL_350="129 142 166 114 147 159"

# The colours a screen pixel takes, in order, while the program starts: read from the server's
# framebuffer file (Xvfb -fbdir) about every millisecond, which catches a flash of a few
# milliseconds that screenshots (tenths of a second apart) would miss. Runs until killed, at
# most 12 s; meant to run in the background, where the shell becomes the reader (exec), so
# that killing the job's pid stops it.
watch_pixel() { # screen_x screen_y
  local header
  read -ra header < <(od -An -tu4 --endian=big -N 80 -w80 "$work/Xvfb_screen0")
  # XWD header: [0] header size, [7] byte order, [11] bits per pixel, [12] bytes per line,
  # [19] colour map entries of 12 bytes each; the pixels follow.
  [ "${header[11]}" = 32 ] || { echo "unexpected framebuffer: ${header[*]}"; return; }
  exec perl -e '
    my ($file, $offset, $lsb_first) = @ARGV;
    open(my $fb, "<:raw", $file) or die "$file: $!";
    $| = 1;
    my ($previous, $stop) = ("", time + 12);
    while (time < $stop) {
      seek($fb, $offset, 0);
      read($fb, my $bytes, 4) == 4 or die "short read";
      my @c = unpack("C4", $bytes);
      my $hex = $lsb_first ? sprintf("%02X%02X%02X", @c[2, 1, 0]) : sprintf("%02X%02X%02X", @c[1 .. 3]);
      if ($hex ne $previous) {
        print "$hex\n";
        $previous = $hex;
      }
      select(undef, undef, undef, 0.001);
    }' "$work/Xvfb_screen0" \
    $((header[0] + header[19] * 12 + $2 * header[12] + $1 * 4)) $((header[7] == 0))
}

# Centred 800 x 600 without frame on a black full-screen backdrop; the taskbar entry is the
# backdrop's; the window's first frame already has the window colour (never the design white).
scenario_geometry() {
  local x=$(((screen_w - 800) / 2)) y=$(((screen_h - 600) / 2)) watcher seen root first
  stop_app
  grab
  root=$(pixels "$shot" "$((x + 700)),$((y + 30))") # no program yet: the bare root window
  root=${root% }
  : >"$work/pixel_history"
  watch_pixel $((x + 700)) $((y + 30)) >"$work/pixel_history" &
  watcher=$!
  wait_until 5000 '[ -s "$work/pixel_history" ]' || fail "the pixel watcher did not start"
  start_app || { kill "$watcher"; return; }
  sleep 0.5 # both windows are up and the main one has the focus: the start has settled
  kill "$watcher" && wait "$watcher"
  seen=$(tr '\n' ' ' <"$work/pixel_history")
  first=${seen#"$root "}
  first=${first%% *}
  if [[ $first != "$WINDOW_COLOUR" || $seen != *" $WINDOW_COLOUR " ]]; then
    fail "client (700,30) from start on: expected $root (the root window), then $WINDOW_COLOUR" \
      "from the first frame on and at the end; seen in order: $seen"
  elif [ "$seen" != "$root $WINDOW_COLOUR " ]; then
    # Showing the backdrop covers the main window until the activation rule raises it again:
    # a flash the start sequence implies, worth seeing but not a fault.
    echo "  note: client (700,30) from start on: $seen"
  fi

  [ "$main_x,$main_y" = "$x,$y" ] || fail "main window at $main_x,$main_y, expected centred at $x,$y"
  grab
  local outside inside
  outside=$(pixels "$shot" "$((x - 1)),$((y - 1))" "$((x + 800)),$((y + 600))" \
    "$((x - 1)),$((y + 300))" "$((x + 400)),$((y + 600))" 0,0 "$((screen_w - 1)),$((screen_h - 1))")
  inside=$(pixels "$shot" "$x,$y" "$((x + 799)),$y" "$x,$((y + 599))" "$((x + 799)),$((y + 599))")
  [ "$outside" = "000000 000000 000000 000000 000000 000000 " ] ||
    fail "pixels around the main window and in the screen corners expected black, seen: $outside"
  [ "$inside" = "$WINDOW_COLOUR $WINDOW_COLOUR $WINDOW_COLOUR $WINDOW_COLOUR " ] ||
    fail "the main window's corner pixels expected $WINDOW_COLOUR, seen: $inside"
  local extents state_main state_back
  extents=$(xprop -id "$main_id" _NET_FRAME_EXTENTS)
  [[ $extents == *"= 0, 0, 0, 0" ]] || fail "main window has a frame: $extents"
  state_main=$(xprop -id "$main_id" _NET_WM_STATE) state_back=$(xprop -id "$back_id" _NET_WM_STATE)
  [[ $state_main == *_NET_WM_STATE_SKIP_TASKBAR* ]] || fail "main window in the taskbar: $state_main"
  [[ $state_back != *_NET_WM_STATE_SKIP_TASKBAR* ]] ||
    fail "the backdrop, the taskbar entry, skips the taskbar: $state_back"
  expect_widths "start" "$AT_20" "$DETAIL_20"
}

# Keys on the focused slider, in sequence. The four published truncation cases sit between
# whole pixels, so a width computed in other arithmetic lands one pixel off.
scenario_keyboard() {
  start_app || return
  local step keys overview detail readout previous
  grab
  previous=$(region_sum "$shot" 576 452 224 50)
  while IFS='|' read -r step keys overview detail; do
    # shellcheck disable=SC2086 # the key list is meant to split
    xdotool key --delay 4 $keys
    expect_widths "$step" "$overview" "$detail" || continue
    readout=$(region_sum "$shot" 576 452 224 50)
    [ "$readout" != "$previous" ] || fail "$step: the temperature readout did not change"
    previous=$readout
  done <<EOF
19 °C (Left)|Left|199 . . . . .|99 . . . . .
350 °C (End)|End|$AT_350|$DETAIL_350
-50 °C (Home)|Home|$AT_MINUS_50|$DETAIL_MINUS_50
-30 °C (Right x20)|$(repeat Right 20)|196 . . . . 193|95 . . . . 90
-5 °C (Down x10, Page Down x15)|$(repeat Down 10)$(repeat Page_Down 15)|. . . . . 196|. . . . . 95
220 °C (End, Left x100, Up x20, Page Up x10)|End $(repeat Left 100)$(repeat Up 20)$(repeat Page_Up 10)|. . . . 218 .|. . . . 128 .
100 °C (Home, Page Down x150)|Home $(repeat Page_Down 150)|204 . 210 . . .|107 . 116 . . .
EOF
}

# Back at 20 °C the window is exactly as at start where the decimal separator is a comma;
# where it is a point, the start captions still show the literal comma and only the readouts
# change once the slider has moved.
scenario_separator() {
  local locale start_sum back_sum start_cs bars_start
  for locale in cs_CZ.UTF-8 C; do
    start_app LC_ALL=$locale || return
    grab
    start_sum=$(region_sum "$shot" 0 0 800 600)
    bars_start=$(region_sum "$shot" 0 64 560 380)
    [ "$locale" = C ] && [ "$start_sum" != "$start_cs" ] &&
      fail "LC_ALL=C: the start window differs from the one under cs_CZ (start captions are literal)"
    start_cs=$start_sum
    # shellcheck disable=SC2046 # a list of keys
    xdotool key --delay 4 End Home $(repeat Right 70)
    expect_widths "$locale: back to 20 °C" "$AT_20" "$DETAIL_20" || continue
    back_sum=$(region_sum "$shot" 0 0 800 600)
    if [ "$locale" = C ]; then
      [ "$back_sum" != "$start_sum" ] || fail "LC_ALL=C: readouts kept the comma after a move"
      [ "$(region_sum "$shot" 0 64 560 380)" = "$bars_start" ] ||
        fail "LC_ALL=C: back at 20 °C the bars differ from the start"
    else
      [ "$back_sum" = "$start_sum" ] || fail "$locale: back at 20 °C the window differs from the start"
    fi
  done
}

# Thumb centre in client coordinates: the channel starts 8 px into the 505-px slider and the
# thumb's centre travels over its 488 columns.
thumb_x() { echo $((48 + 8 + (($1 + 50) * 488 + 200) / 400)); }
readonly THUMB_Y=$((464 + 12))

# A drag follows the pointer also outside the window; ending it at 350 °C leaves the same
# window as the End key (a repeated position changes nothing).
scenario_drag() {
  start_app || return
  local face dragged
  grab
  face=$(pixels "$shot" "$(client "$(thumb_x 20)" $THUMB_Y)")
  xdotool mousemove "$((main_x + $(thumb_x 20)))" $((main_y + THUMB_Y)) mousedown 1 \
    sleep 0.1 mousemove_relative 100 0 sleep 0.1 \
    mousemove $((main_x + 850)) $((main_y + THUMB_Y + 40)) sleep 0.1 mouseup 1
  xdotool mousemove 1 1
  expect_widths "dragged right past the window" "$AT_350" "$DETAIL_350" || return
  [ "$(pixels "$shot" "$(client "$(thumb_x 350)" $THUMB_Y)")" = "$face" ] ||
    fail "no thumb at its 350 °C place (client x $(thumb_x 350)); thumb face colour $face"
  dragged=$(region_sum "$shot" 0 0 800 600)
  xdotool key End
  sleep 0.3
  grab
  [ "$(region_sum "$shot" 0 0 800 600)" = "$dragged" ] ||
    fail "End after dragging to 350 °C changed the window"
  xdotool mousemove "$((main_x + $(thumb_x 350)))" $((main_y + THUMB_Y)) mousedown 1 \
    sleep 0.1 mousemove 3 $((main_y + THUMB_Y)) sleep 0.1 mouseup 1
  xdotool mousemove 1 1
  expect_widths "dragged left past the window" "$AT_MINUS_50" "$DETAIL_MINUS_50"
}

# A click on the backdrop raises it; the main window must come back in front with the focus.
scenario_backdrop_click() {
  start_app || return
  grab
  local before
  before=$(region_sum "$shot" 0 0 800 440)
  xdotool mousemove 5 5 click 1
  wait_until 2000 '[ "$(xdotool getwindowfocus)" = "$main_id" ]' ||
    fail "after a click on the backdrop the focus is on $(xdotool getwindowfocus), not the main window $main_id"
  sleep 0.3
  grab
  [ "$(region_sum "$shot" 0 0 800 440)" = "$before" ] ||
    fail "after a click on the backdrop the main window is not fully in front"
  xdotool key End # the keys still reach the slider
  expect_widths "End after the backdrop click" "$AT_350" "$DETAIL_350"
}

# Alt+F4 ends the process at once with status 0, also while the commentary plays (its audio
# thread is running then).
scenario_alt_f4_while_playing() {
  start_app SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw" || return
  xdotool mousemove "$((main_x + 60))" $((main_y + 573)) click 1 mousemove 1 1
  wait_until 3000 '[ -n "$(tr -d "\\000" <"$work/audio.raw" 2>/dev/null | head -c 1)" ]' ||
    fail "the commentary did not start playing (only silence in $work/audio.raw)"
  xdotool key alt+F4
  expect_exit_zero "Alt+F4" 2000
}

scenario_close_icon() {
  start_app || return
  xdotool mousemove "$((main_x + 780))" $((main_y + 12)) click 1
  expect_exit_zero "click on the close icon" 2000
}

# openbox's Alt+Middle binding sends the backdrop a WM_DELETE_WINDOW (see rc.xml above).
scenario_backdrop_close() {
  start_app || return
  xdotool mousemove 5 5 keydown alt click 2 keyup alt
  expect_exit_zero "close request to the backdrop" 3000
}

# Both buttons turn red-orange under the pointer, one row shorter (the hovered pictures are 26
# rows high, the idle ones 27), and come back exactly when it leaves.
scenario_hover() {
  start_app || return
  local button left width idle hovered last_row
  for button in "commentary 16 94" "stop 128 25"; do
    read -r button left width <<<"$button"
    grab
    # shellcheck disable=SC2034 # read by the condition of wait_until below
    idle=$(region_sum "$shot" "$left" 560 "$width" 27)
    [ "$(reddish_count "$shot" "$left" 560 "$width" 27)" -eq 0 ] ||
      fail "$button button is red before the pointer comes"
    xdotool mousemove "$((main_x + left + width / 2))" $((main_y + 573))
    wait_until 2000 'grab; hovered=$(reddish_count "$shot" "$left" 560 "$width" 27); [ "$hovered" -gt 50 ]' ||
      fail "$button button under the pointer: expected red-orange pixels, $hovered found"
    last_row=$(region_sum "$shot" "$left" 586 "$width" 1)
    [ "$last_row" = "$(convert -size "${width}x1" "xc:#$WINDOW_COLOUR" -depth 8 rgb:- | md5sum | cut -c1-32)" ] ||
      fail "$button button under the pointer: its 27th row (client y 586) is not the window colour"
    xdotool mousemove "$((main_x + 400))" $((main_y + 30))
    wait_until 2000 'grab; [ "$(region_sum "$shot" "$left" 560 "$width" 27)" = "$idle" ]' ||
      fail "$button button did not return to its idle picture when the pointer left"
  done
}

# The slider's tooltip appears below the pointer resting on it, and goes when the pointer leaves.
scenario_tooltip() {
  start_app || return
  local px=$((main_x + 300)) py=$((main_y + THUMB_Y))
  local moved early=0
  xdotool mousemove "$px" "$py"
  moved=$(now_ms)
  sleep 0.15
  grab
  # judged only when the grab came well before the half second of rest
  [ $(($(now_ms) - moved)) -lt 400 ] &&
    early=$(colour_count "$shot" $TOOLTIP_COLOUR "$((px - 20))" "$((py - 60))" 320 120)
  wait_until 3000 'grab; [ "$(colour_count "$shot" $TOOLTIP_COLOUR "$((px - 20))" "$((py + 1))" 320 60)" -gt 300 ]' ||
    fail "no tooltip box ($TOOLTIP_COLOUR) below the pointer resting on the slider"
  [ "$(colour_count "$shot" $TOOLTIP_COLOUR "$((px - 20))" "$((py - 60))" 320 61)" -eq 0 ] ||
    fail "tooltip pixels at or above the pointer"
  [ "$early" -eq 0 ] || fail "the tooltip appeared at once, before the pointer had rested"
  xdotool mousemove "$((main_x + 400))" $((main_y + 30))
  wait_until 2000 'grab; [ "$(colour_count "$shot" $TOOLTIP_COLOUR "$((px - 20))" "$((py + 1))" 320 60)" -eq 0 ]' ||
    fail "the tooltip stayed after the pointer left the slider"
}

# ---------------------------------------------------------------- the run

passed=0 failed=0
run() { # scenario
  scenario=$1@${screen_w}x$screen_h scenario_failed=0 fail_index=0
  local started
  started=$(now_ms)
  "scenario_$1"
  stop_app
  if [ "$scenario_failed" = 0 ]; then
    passed=$((passed + 1))
    echo "ok   $1 ($(($(now_ms) - started)) ms)"
  else
    failed=$((failed + 1))
    echo "FAIL $1"
    sed 's/^/       app: /' "$work/app.log" | tail -n 20
  fi
  : >"$work/app.log"
}

# E2E_SCENARIOS narrows the run while debugging, e.g. E2E_SCENARIOS="drag hover".
all="geometry keyboard separator drag backdrop_click alt_f4_while_playing close_icon backdrop_close
  hover tooltip"
start_server 1024 768
for name in ${E2E_SCENARIOS:-$all}; do
  run "$name"
done
stop_server

# Centring depends on the screen: once more on a larger one.
if [[ " ${E2E_SCENARIOS:-geometry} " == *" geometry "* ]]; then
  start_server 1280 1024
  run geometry
  stop_server
fi

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
