# shellcheck shell=bash
# The libraries that the browser and the Windows builds compile from Debian's source packages
# (scripts/install-deps.sh fetches them, with Debian's patches applied), built the same way for
# both: sourced by scripts/web.sh and scripts/windows.sh, which name their toolchain.
#
# When a library is rebuilt: its stamp is the source folder's name (the package and its
# version), the toolchain's identity (the hash of its CMake toolchain file) and the options,
# and a library is built unless its prefix holds it under the same stamp. Each build is also
# kept outside the clone, in the caller's cache under a hash of the stamp, so that another
# clone or a fresh build folder on this machine copies it in a second instead of spending
# minutes (SDL2 for Windows: a quarter of an hour on two cores) on it.
#
# The caller sets, before calling third_party:
#   third_party_who        its name, for messages
#   third_party_build      the folder for the libraries' build trees
#   third_party_cache      the machine-wide cache of finished builds
#   third_party_toolchain  the CMake toolchain file the configure command uses
#   third_party_configure  the configure command, an array (cmake with the toolchain file, or
#                          emcmake cmake, which passes emscripten's)
#   third_party_jobs       arguments of cmake --build, an array (-j N), possibly empty
# Sourcing sets third_party_sources, the folder of unpacked source packages that both builds
# share: $TARVELIO_SOURCES (its older name, $TARVELIO_WEB_SOURCES, is still read), else the
# machine's.
# shellcheck disable=SC2154  # those variables, which the caller sets

third_party_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
third_party_sources=${TARVELIO_SOURCES:-${TARVELIO_WEB_SOURCES:-/var/cache/tarvelio-web}}

source_dir() {  # the unpacked source package: name-version
  local dir
  dir=$(find "$third_party_sources" -maxdepth 1 -type d -name "$1-[0-9]*" | sort | tail -n 1)
  [[ -n "$dir" ]] || {
    echo "$third_party_who: no $1 source in $third_party_sources (run scripts/install-deps.sh --$third_party_who)" >&2
    exit 1
  }
  echo "$dir"
}

# third_party NAME PACKAGE PREFIX [--input FILE]... [--target TARGET --install FUNCTION] OPTION...
# Builds the library NAME from the source package PACKAGE with the CMake options and installs
# it into PREFIX. --input names a file of this clone that the options make the build read (a
# configuration header): its content is part of the stamp, and the clone's own path is not, so
# that every clone on the machine shares the build. --target builds only that target, and then
# FUNCTION is called with the source, the build tree and the folder to install into, instead
# of cmake --install.
third_party() {
  local name=$1 package=$2 prefix=$3
  shift 3
  local inputs=() target="" install=""
  while [[ $# -gt 0 ]]; do
    case "$1" in
      --input) inputs+=("$2"); shift 2 ;;
      --target) target=$2; shift 2 ;;
      --install) install=$2; shift 2 ;;
      *) break ;;
    esac
  done
  local src stamp input
  src=$(source_dir "$package")
  stamp="$(basename "$src") toolchain:$(sha1sum <"$third_party_toolchain" | cut -c 1-12) $*"
  stamp=${stamp//"$third_party_root"/<clone>}
  for input in "${inputs[@]}"; do
    stamp+=" ${input#"$third_party_root"/}:$(sha1sum <"$input" | cut -c 1-12)"
  done
  mkdir -p "$prefix"
  if [[ -f "$prefix/$name.options" && "$(cat "$prefix/$name.options")" == "$stamp" ]]; then
    return
  fi
  local cached work=$third_party_build/$name
  cached="$third_party_cache/$name-$(echo "$stamp" | sha1sum | cut -c 1-16)"
  if [[ ! -f "$cached/complete" ]]; then
    rm -rf "${work:?}" "${cached:?}"
    mkdir -p "$cached"
    local start=$SECONDS
    "${third_party_configure[@]}" -S "$src" -B "$work" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_INSTALL_PREFIX="$cached/prefix" "$@" >/dev/null
    if [[ -n "$target" ]]; then
      nice -n 19 cmake --build "$work" "${third_party_jobs[@]}" --target "$target"
      "$install" "$src" "$work" "$cached/prefix"
    else
      nice -n 19 cmake --build "$work" "${third_party_jobs[@]}"
      cmake --install "$work" >/dev/null
    fi
    echo "$stamp" >"$cached/complete"
    echo "$third_party_who: $name built in $((SECONDS - start)) s" >&2
  else
    echo "$third_party_who: $name from $cached" >&2
  fi
  cp -a "$cached/prefix/." "$prefix/"
  echo "$stamp" >"$prefix/$name.options"
}

# third_party_freetype NAME PREFIX [--input FILE]... [OPTION...]
# FreeType, static, as Debian configures it for rendering (its patches enable the subpixel
# code), with no compression or other font libraries: only the embedded TrueType fonts are
# read. The caller's options (the page's C flags) go between ours, where they always stood, so
# that the stamps of the builds already cached stay what they were.
third_party_freetype() {
  local name=$1 prefix=$2
  shift 2
  local inputs=()
  while [[ "${1:-}" == --input ]]; do
    inputs+=("$1" "$2")
    shift 2
  done
  third_party "$name" freetype "$prefix" "${inputs[@]}" -DBUILD_SHARED_LIBS=OFF "$@" \
    -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
}
