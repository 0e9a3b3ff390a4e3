#!/usr/bin/env bash
# Builds the browser version into build-web/site/ (index.html with its loader, the program as
# index.js + index.wasm and, for browsers without WebAssembly SIMD, nosimd.js + nosimd.wasm, the
# manifest, icons and service worker of the installable app, notices.html with the licences of
# what it contains, and tarvelio.html: all of it in one file that runs from disk) and serves that
# folder on http://localhost:8000. --build-only stops after the build.
#
# FreeType and libjpeg are compiled for WebAssembly from Debian's source packages, which
# scripts/install-deps.sh --web fetches (with Debian's patches applied) into $TARVELIO_SOURCES.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_WEB_DIR:-$root/build-web}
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

# The libraries are built as scripts/lib/third_party.sh says, with emscripten's own toolchain
# file (the one emcmake would pick), and kept for the machine in $TARVELIO_WEB_CACHE.
# shellcheck source-path=SCRIPTDIR source=lib/third_party.sh
source "$root/scripts/lib/third_party.sh"
third_party_who=web
third_party_build=$build
third_party_cache=${TARVELIO_WEB_CACHE:-/var/cache/tarvelio-web-builds}
third_party_toolchain=$(dirname "$(readlink -f "$(command -v emcmake)")")/cmake/Modules/Platform/Emscripten.cmake
third_party_configure=(emcmake cmake -DCMAKE_TOOLCHAIN_FILE="$third_party_toolchain")
third_party_jobs=()

# libjpeg-turbo without SIMD (none for WebAssembly) and without the tools: only its static
# library is built, and installed with its headers by hand. emscripten 3.1.6's CMake platform
# measures size_t wrongly (9), so its size is given.
install_libjpeg() {  # source, build tree, prefix
  mkdir -p "$3/lib" "$3/include"
  cp "$2/libjpeg.a" "$3/lib/"
  cp "$1"/jpeglib.h "$1"/jmorecfg.h "$1"/jerror.h "$2/jconfig.h" "$3/include/"
}
third_party libjpeg libjpeg-turbo "$prefix" --target jpeg-static --install install_libjpeg \
  -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF \
  -DHAVE_SIZE_T=TRUE -DSIZE_T=4

# FreeType (scripts/lib/third_party.sh says how it is configured) with our C flags. Its rasteriser flattens curves by forward differences only where it sees SSE2 (as on the
# desktop's x86-64) and by halving elsewhere, which moves the odd grey level: with SSE2, through
# WebAssembly's SIMD, the glyphs come out as on the desktop. Its list of modules is ours
# (web/freetype-modules.h): only those the embedded fonts need.
build_freetype() {  # name, prefix, then the C flags
  local modules="-DFT_CONFIG_MODULES_H='<freetype-modules.h>' -I'$root/web'"
  third_party_freetype "$1" "$2" --input "$root/web/freetype-modules.h" \
    "-DCMAKE_C_FLAGS=$3 $modules"
}
build_freetype freetype "$prefix" "-msimd128 -msse2"
# The module for browsers without SIMD takes FreeType's own flattening by halving instead.
build_freetype freetype-nosimd "$build/third_party-nosimd" ""

# The program and the whole site, whose notices are taken from the libraries' sources. The
# compilers and the linker are started with this environment, so that `cmake --build
# build-web/program` alone builds as this script does.
freetype_source=$(source_dir freetype)
libjpeg_source=$(source_dir libjpeg-turbo)
launcher="env;NODE_PATH=$NODE_PATH;EM_CACHE=$EM_CACHE"
emcmake cmake -S "$root" -B "$build/program" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_COMPILER_LAUNCHER="$launcher" -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" \
  -DCMAKE_CXX_LINKER_LAUNCHER="$launcher" \
  -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
  -DJPEG_LIBRARY="$prefix/lib/libjpeg.a" -DJPEG_INCLUDE_DIR="$prefix/include" \
  -DFREETYPE_LIBRARY="$prefix/lib/libfreetype.a" -DFREETYPE_INCLUDE_DIRS="$prefix/include/freetype2" \
  -DTARVELIO_FREETYPE_NOSIMD="$build/third_party-nosimd/lib/libfreetype.a" \
  -DTARVELIO_FREETYPE_SOURCE="$freetype_source" -DTARVELIO_LIBJPEG_SOURCE="$libjpeg_source" >/dev/null
nice -n 19 cmake --build "$build/program"
# Had any of FreeType come from the SIMD library, the fallback would fail where it is needed.
simd_ops=$(wasm-dis "$build/program/site/nosimd.wasm" | grep -cE '\b(v128|[if](8x16|16x8|32x4|64x2))\.' || true)
[[ $simd_ops -eq 0 ]] || { echo "web: nosimd.wasm holds $simd_ops SIMD instructions" >&2; exit 1; }
rm -rf "$build/site"
cp -a "$build/program/site" "$build/site"
echo "web: built $build/site" >&2

if [[ $serve -eq 1 ]]; then
  echo "web: serving on http://localhost:8000 (Ctrl+C ends)" >&2
  cd "$build/site" && exec python3 -m http.server 8000
fi
