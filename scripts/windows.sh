#!/usr/bin/env bash
# Cross-builds the Windows program into build-windows/ (or $BUILD_WINDOWS_DIR): SDL2, FreeType
# and libjpeg-turbo as static libraries from Debian's source packages, then tarvelio.exe linked
# statically (it needs no DLL but Windows' own), the portable zip and the installer.
# --build-only stops there; without it the program is then started under wine64.
#
# The sources are the ones scripts/install-deps.sh --windows fetches (with Debian's patches
# applied) into $TARVELIO_WEB_SOURCES, shared with the browser build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_WINDOWS_DIR:-$root/build-windows}
sources=${TARVELIO_WEB_SOURCES:-/var/cache/tarvelio-web}
prefix=$build/third_party
toolchain=$root/cmake/mingw-w64-x86_64.cmake
run=1
[[ "${1:-}" == "--build-only" ]] && run=0

bash "$root/scripts/install-deps.sh" --windows
mkdir -p "$prefix"

source_dir() {  # the unpacked source package: name-version
  local dir
  dir=$(find "$sources" -maxdepth 1 -type d -name "$1-[0-9]*" | sort | tail -n 1)
  [[ -n "$dir" ]] || { echo "windows: no $1 source in $sources (run scripts/install-deps.sh --windows)" >&2; exit 1; }
  echo "$dir"
}

# Builds and installs one library into the prefix unless it is there already, built from the
# same source with the same toolchain and options: the source's folder name, the toolchain
# file's hash and the options are kept beside it, so a change of any rebuilds it. Each build is
# also kept outside the clone, in $TARVELIO_WINDOWS_CACHE under a key of those three, so that
# another clone or a fresh build folder on this machine copies it in a second instead of
# spending many minutes on it. The time of each build goes to standard error.
cache=${TARVELIO_WINDOWS_CACHE:-/var/cache/tarvelio-windows}
third_party() {
  local name=$1 package=$2 stamp
  shift 2
  local src
  src=$(source_dir "$package")
  stamp="$(basename "$src") toolchain:$(sha1sum <"$toolchain" | cut -c 1-12) $*"
  if [[ -f "$prefix/$name.options" && "$(cat "$prefix/$name.options")" == "$stamp" ]]; then
    return
  fi
  local cached
  cached="$cache/$name-$(echo "$stamp" | sha1sum | cut -c 1-16)"
  if [[ ! -f "$cached/complete" ]]; then
    rm -rf "${build:?}/$name" "${cached:?}"
    mkdir -p "$cached"
    local start=$SECONDS
    cmake -S "$src" -B "$build/$name" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$cached/prefix" "$@" >/dev/null
    nice -n 19 cmake --build "$build/$name" -j "${WINDOWS_JOBS:-1}"
    cmake --install "$build/$name" >/dev/null
    echo "$stamp" >"$cached/complete"
    echo "windows: $name built in $((SECONDS - start)) s" >&2
  else
    echo "windows: $name from $cached" >&2
  fi
  cp -a "$cached/prefix/." "$prefix/"
  echo "$stamp" >"$prefix/$name.options"
}

# libjpeg-turbo as Debian builds it for the desktop (the libjpeg 6.2 interface, SIMD through
# nasm), without the TurboJPEG interface and the tools.
third_party libjpeg libjpeg-turbo -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=ON \
  -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF

# FreeType as Debian configures it for rendering (its patches enable the subpixel code), with no
# compression or other font libraries: only the embedded TrueType fonts are read.
third_party freetype freetype -DBUILD_SHARED_LIBS=OFF \
  -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON

# SDL2 static, with its SDL2main (WinMain calling main) and without its test programs.
third_party sdl2 libsdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF

echo "windows: libraries in $prefix" >&2

# The program, its bare SDL2 twin (the start-up's floor, the installer tests' stand-in), and
# the packages.
werror=OFF
[[ -n "${CI:-}" ]] && werror=ON
cmake -S "$root" -B "$build/program" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_FIND_ROOT_PATH="$prefix" -DTARVELIO_WERROR=$werror >/dev/null
nice -n 19 cmake --build "$build/program" --target tarvelio_bare_sdl
nice -n 19 cmake --build "$build/program" --target windows_packages
echo "windows: built $build/program/tarvelio.exe and the packages beside it" >&2

if [[ $run -eq 1 ]]; then
  # Debian's wine64 is not on PATH. The user's own wine prefix; a new one takes ~35 s to make.
  WINEDEBUG=${WINEDEBUG:--all} exec /usr/lib/wine/wine64 "$build/program/tarvelio.exe"
fi
