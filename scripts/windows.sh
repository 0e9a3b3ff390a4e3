#!/usr/bin/env bash
# Cross-builds the Windows program into build-windows/ (or $BUILD_WINDOWS_DIR): SDL2, FreeType
# and libjpeg-turbo as static libraries from Debian's source packages, then tarvelio.exe linked
# statically (it needs no DLL but Windows' own), the portable zip and the installer.
# --build-only stops there; without it the program is then started under wine64.
#
# The sources are the ones scripts/install-deps.sh --windows fetches (with Debian's patches
# applied) into $TARVELIO_SOURCES, shared with the browser build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_WINDOWS_DIR:-$root/build-windows}
prefix=$build/third_party
toolchain=$root/cmake/mingw-w64-x86_64.cmake
run=1
[[ "${1:-}" == "--build-only" ]] && run=0

bash "$root/scripts/install-deps.sh" --windows

# The libraries are built as scripts/lib/third_party.sh says, with -j1 unless WINDOWS_JOBS says
# otherwise, and kept for the machine in $TARVELIO_WINDOWS_CACHE. The time of each build goes
# to standard error.
# shellcheck source-path=SCRIPTDIR source=lib/third_party.sh
source "$root/scripts/lib/third_party.sh"
third_party_who=windows
third_party_build=$build
third_party_cache=${TARVELIO_WINDOWS_CACHE:-/var/cache/tarvelio-windows}
third_party_toolchain=$toolchain
third_party_configure=(cmake -DCMAKE_TOOLCHAIN_FILE="$toolchain")
third_party_jobs=(-j "${WINDOWS_JOBS:-1}")

# libjpeg-turbo as Debian builds it for the desktop (the libjpeg 6.2 interface, SIMD through
# nasm), without the TurboJPEG interface and the tools.
third_party libjpeg libjpeg-turbo "$prefix" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=ON \
  -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF

third_party_freetype freetype "$prefix"

# SDL2 static, with its SDL2main (WinMain calling main) and without its test programs.
third_party sdl2 libsdl2 "$prefix" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF

echo "windows: libraries in $prefix" >&2

# The program, its bare SDL2 twin (the start-up's floor, the installer tests' stand-in), and
# the packages.
# shellcheck source-path=SCRIPTDIR source=lib/warnings.sh
source "$root/scripts/lib/warnings.sh"
cmake -S "$root" -B "$build/program" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_FIND_ROOT_PATH="$prefix" "$(werror_option)" >/dev/null
nice -n 19 cmake --build "$build/program" --target tarvelio_bare_sdl
nice -n 19 cmake --build "$build/program" --target windows_packages
echo "windows: built $build/program/tarvelio.exe and the packages beside it" >&2

if [[ $run -eq 1 ]]; then
  # Debian's wine64 is not on PATH. The user's own wine prefix; a new one takes ~35 s to make.
  WINEDEBUG=${WINEDEBUG:--all} exec /usr/lib/wine/wine64 "$build/program/tarvelio.exe"
fi
