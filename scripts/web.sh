#!/usr/bin/env bash
# Builds the browser version into build-web/site/ (index.html, index.js, index.wasm) and serves
# that folder on http://localhost:8000. --build-only stops after the build.
#
# FreeType and libjpeg are compiled for WebAssembly from Debian's source packages, which
# scripts/install-deps.sh --web fetches (with Debian's patches applied) into $TARVELIO_WEB_SOURCES.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_WEB_DIR:-$root/build-web}
sources=${TARVELIO_WEB_SOURCES:-/var/cache/tarvelio-web}
prefix=$build/third_party
serve=1
[[ "${1:-}" == "--build-only" ]] && serve=0

bash "$root/scripts/install-deps.sh" --web

# Debian's emscripten runs its JavaScript optimiser with Debian's acorn, found only this way.
export NODE_PATH=/usr/share/nodejs
# Its cache of the system libraries (libc, libc++) lives beside the package otherwise.
export EM_CACHE=${EM_CACHE:-$build/emscripten-cache}
mkdir -p "$EM_CACHE" "$prefix"
[[ -d "$EM_CACHE/sysroot" ]] || cp -a /usr/share/emscripten/cache/. "$EM_CACHE"/ 2>/dev/null || true

source_dir() {  # the unpacked source package: name-version
  local dir
  dir=$(find "$sources" -maxdepth 1 -type d -name "$1-[0-9]*" | sort | tail -n 1)
  [[ -n "$dir" ]] || { echo "web: no $1 source in $sources (run scripts/install-deps.sh --web)" >&2; exit 1; }
  echo "$dir"
}

# libjpeg-turbo without SIMD (none for WebAssembly) and without the tools. emscripten 3.1.6's
# CMake platform measures size_t wrongly (9), so its size is given.
if [[ ! -f "$prefix/lib/libjpeg.a" ]]; then
  src=$(source_dir libjpeg-turbo)
  emcmake cmake -S "$src" -B "$build/libjpeg" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF \
    -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF \
    -DHAVE_SIZE_T=TRUE -DSIZE_T=4 >/dev/null
  nice -n 19 cmake --build "$build/libjpeg" --target jpeg-static
  mkdir -p "$prefix/lib" "$prefix/include"
  cp "$build/libjpeg/libjpeg.a" "$prefix/lib/"
  cp "$src"/jpeglib.h "$src"/jmorecfg.h "$src"/jerror.h "$build/libjpeg/jconfig.h" "$prefix/include/"
fi

# FreeType as Debian configures it for rendering (its patches enable the subpixel code), with
# no compression or other font libraries: only the embedded TrueType fonts are read.
# Its rasteriser flattens curves by forward differences only where it sees SSE2 (as on the
# desktop's x86-64) and by halving elsewhere, which moves the odd grey level: with SSE2, through
# WebAssembly's SIMD, the glyphs come out as on the desktop. The options are kept beside the
# library, so a change of them rebuilds it.
freetype_options=(-DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF
  "-DCMAKE_C_FLAGS=-msimd128 -msse2"
  -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON)
if [[ ! -f "$prefix/lib/libfreetype.a" ||
      "$(cat "$prefix/freetype.options" 2>/dev/null)" != "${freetype_options[*]}" ]]; then
  src=$(source_dir freetype)
  rm -rf "$build/freetype"
  emcmake cmake -S "$src" -B "$build/freetype" -G Ninja -DCMAKE_INSTALL_PREFIX="$prefix" \
    "${freetype_options[@]}" >/dev/null
  nice -n 19 cmake --build "$build/freetype"
  cmake --install "$build/freetype" >/dev/null
  echo "${freetype_options[*]}" >"$prefix/freetype.options"
fi

emcmake cmake -S "$root" -B "$build/program" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
  -DJPEG_LIBRARY="$prefix/lib/libjpeg.a" -DJPEG_INCLUDE_DIR="$prefix/include" \
  -DFREETYPE_LIBRARY="$prefix/lib/libfreetype.a" -DFREETYPE_INCLUDE_DIRS="$prefix/include/freetype2" \
  >/dev/null
nice -n 19 cmake --build "$build/program" --target tarvelio
rm -rf "$build/site"
cp -a "$build/program/site" "$build/site"
echo "web: built $build/site" >&2

if [[ $serve -eq 1 ]]; then
  echo "web: serving on http://localhost:8000 (Ctrl+C ends)" >&2
  cd "$build/site" && exec python3 -m http.server 8000
fi
