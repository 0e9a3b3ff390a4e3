#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test, and the
# locales the tests use. Does nothing when all of it is already there.
set -euo pipefail

# --web: only what the browser version needs (scripts/web.sh); --windows: only what the
# Windows cross-build and its tests under Wine need (scripts/windows.sh). Both fetch the
# libraries' source packages, see the end of this file.
web=0
windows=0
case "${1:-}" in
  --web) web=1 ;;
  --windows) windows=1 ;;
esac

packages=(
  # build
  cmake ninja-build g++ pkg-config
  libsdl2-dev libfreetype-dev libjpeg62-turbo-dev libx11-dev libxrandr-dev libwayland-dev
  fonts-liberation
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format clang-tidy valgrind locales
  # end-to-end: a real X server, a window manager, input and screenshots (imagemagick for
  # scripts/screenshot.sh), the checker in Python with XFixes through ctypes
  xvfb openbox xdotool imagemagick x11-utils x11-xserver-utils python3 libxfixes3
  # ... and the desktops the full-screen surface is checked on, and a server that can resize
  tint2 xfwm4 xfce4-panel dbus-x11 xserver-xephyr
  # ... and one with two monitors side by side that SDL sees (run as root)
  xserver-xorg-video-dummy
  # ... and Wayland compositors the program runs on natively: headless sway with its screenshots
  # (grim) and keys (wtype), weston on its X11 backend
  sway grim wtype weston
  # the process as a whole: system calls traced, a session bus to ignore
  strace dbus-daemon
  # screens of 8 and 30 bits read whole (xwd): the error box's colours
  x11-apps
  # sound checks
  sox
  # ... and a sound server to play through headless: its null sink suspended while the
  # commentary plays, what it heard recorded (pactl, pacat)
  pulseaudio pulseaudio-utils
  # the Debian package and the checks of its launcher, metadata and manual pages
  dpkg-dev desktop-file-utils appstream lintian man-db
  # the icon's drawing (assets/make_icon.py)
  librsvg2-bin
  # the page's fonts cut down to the characters the program writes, which the unit tests check
  python3-fonttools
  # the teacher's guide written from its Markdown into the package's page (docs/make_guide.py)
  python3-markdown
)

if [[ $web -eq 1 ]]; then
  # The compiler, and the tools the source packages are unpacked and patched with.
  packages=(emscripten cmake ninja-build dpkg-dev python3 fonts-liberation
    # the fonts embedded in the page carry only the characters the program writes
    python3-fonttools
    # the teacher's guide the page opens, from its Markdown
    python3-markdown
    # wasm-dis, to check that the module for browsers without SIMD holds none
    binaryen
    # the page driven in a real browser, headless
    chromium chromium-driver python3-selenium
    # ... and in the schools' other two engines: Firefox over WebDriver BiDi (a WebSocket, no
    # geckodriver), WebKit through WebKitWebDriver and MiniBrowser on a private X server
    firefox-esr python3-websocket webkit2gtk-driver xvfb)
fi
if [[ $windows -eq 1 ]]; then
  # The cross compiler (its -posix flavour has std::thread), nasm for libjpeg-turbo's SIMD,
  # the tools the source packages are unpacked and patched with, the packages' makers, and
  # fonts-liberation whose fonts the executable embeds.
  packages=(g++-mingw-w64-x86-64-posix nasm cmake ninja-build dpkg-dev python3 fonts-liberation
    nsis zip
    # the teacher's guide beside the program, from its Markdown
    python3-markdown
    # the tests: the program under Wine on a real X server, driven and read as the end-to-end
    # suite does (xdotool, xwininfo, XFixes through ctypes); the Czech locale Wine's user
    # locale is taken from
    wine64 xvfb xdotool x11-utils libxfixes3 locales)
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

# Czech, whose separator is the comma, and Pashto (ps_AF), glibc's one locale whose decimal
# separator is neither a comma nor a point (U+066B), which the embedded fonts cannot draw.
locales=(cs_CZ ps_AF)
need_locale=0
if [[ $web -eq 0 ]]; then
  available=$(locale -a 2>/dev/null || true)
  for name in "${locales[@]}"; do
    grep -qix "$name.utf8" <<<"$available" || need_locale=1
  done
fi

# FreeType and libjpeg for WebAssembly, and those and SDL2 for Windows, are built from the
# release's own source packages, unpacked with Debian's patches applied, into a cache outside
# the repository that both builds share ($TARVELIO_SOURCES; its older name is still read).
sources_dir=${TARVELIO_SOURCES:-${TARVELIO_WEB_SOURCES:-/var/cache/tarvelio-web}}
source_packages=()
[[ $web -eq 1 ]] && source_packages=(freetype libjpeg-turbo)
[[ $windows -eq 1 ]] && source_packages=(freetype libjpeg-turbo libsdl2)
fetch=()
for name in "${source_packages[@]}"; do
  compgen -G "$sources_dir/$name-[0-9]*/" >/dev/null || fetch+=("$name")
done
need_sources=0
[[ ${#fetch[@]} -eq 0 ]] || need_sources=1

if [[ ${#missing[@]} -eq 0 && $need_locale -eq 0 && $need_sources -eq 0 ]]; then
  exit 0
fi

if [[ $(id -u) -eq 0 ]]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  as_root=(sudo -n)
else
  locale_note=""
  [[ $need_locale -eq 0 ]] || locale_note="(and the locales ${locales[*]/%/.UTF-8})"
  echo "install-deps: these need installing as root: ${missing[*]:-} $locale_note" >&2
  echo "install-deps: run this script as root or give this user password-less sudo." >&2
  exit 1
fi

# Another installation may hold the locks (unattended upgrades on a fresh machine): wait for it
# rather than fail. The timeout covers a lock taken between the wait and the command.
here=$(cd "$(dirname "$0")" && pwd)
apt_get() {
  bash "$here/wait-for-apt.sh"
  "${as_root[@]}" apt-get -o DPkg::Lock::Timeout="${APT_LOCK_WAIT:-900}" "$@"
}

if [[ ${#missing[@]} -gt 0 ]]; then
  echo "install-deps: installing ${missing[*]}" >&2
  apt_get update -qq
  DEBIAN_FRONTEND=noninteractive apt_get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

if [[ $need_locale -eq 1 ]]; then
  for name in "${locales[@]}"; do
    echo "install-deps: generating $name.UTF-8" >&2
    "${as_root[@]}" sed -i "s/^# *\\($name.UTF-8 UTF-8\\)/\\1/" /etc/locale.gen
    grep -q "^$name.UTF-8 UTF-8" /etc/locale.gen || echo "$name.UTF-8 UTF-8" | "${as_root[@]}" tee -a /etc/locale.gen >/dev/null
  done
  "${as_root[@]}" locale-gen >/dev/null
fi

if [[ $need_sources -eq 1 ]]; then
  list=/etc/apt/sources.list.d/tarvelio-web-src.sources
  if [[ ! -f $list ]]; then
    # shellcheck source=/dev/null  # the system's own file
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
      "$codename" | "${as_root[@]}" tee "$list" >/dev/null
  fi
  echo "install-deps: fetching the sources of ${fetch[*]} into $sources_dir" >&2
  apt_get update -qq
  "${as_root[@]}" mkdir -p "$sources_dir"
  (cd "$sources_dir" && apt_get source -qq "${fetch[@]}" >/dev/null)
fi
