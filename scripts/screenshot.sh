#!/usr/bin/env bash
# Makes docs/screenshot.png: the program on a private Xvfb server under a Czech locale, with the
# slider moved to 100 °C by the keyboard.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exe=${1:-${BUILD_DIR:-$root/build}/tarvelio}
work=$(mktemp -d)
xvfb_pid=''
trap 'kill $xvfb_pid 2>/dev/null; rm -rf "$work"' EXIT
. "$root/scripts/xvfb.sh"
start_private_xvfb "$work"
LC_ALL=cs_CZ.UTF-8 SDL_AUDIODRIVER=dummy "$exe" &
app=$!
timeout 20 xdotool search --sync --onlyvisible --name 'Lumiraks - Tarvelio' >/dev/null
sleep 0.5
for _ in $(seq 80); do xdotool key Right; done
sleep 0.5
import -window root -crop 800x600+112+84 +repage "$root/docs/screenshot.png"
kill $app
echo "wrote docs/screenshot.png"
