#!/usr/bin/env bash
# Makes the two Windows packages around a built executable:
#   tarvelio-VERSION-windows-x64.zip   tarvelio.exe, Pruvodce.html (the teacher's guide in
#                                      Czech, docs/make_guide.py), LICENSE.txt and NOTICES.txt,
#                                      to run from anywhere (a USB stick) without installing
#   tarvelio-VERSION-setup.exe         the installer (tarvelio.nsi) with the same four files
# Usage: make-packages.sh EXE ICO VERSION OUTDIR
#
# NOTICES.txt carries the licences of everything the executable contains besides our code, taken
# from the source packages it was built from ($TARVELIO_SOURCES, see scripts/windows.sh) and
# from the installed Debian packages: FreeType, libjpeg-turbo, SDL, the Liberation fonts and the
# MinGW-w64 runtime that static linking puts in.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
[[ $# -eq 4 ]] || { echo "usage: make-packages.sh EXE ICO VERSION OUTDIR" >&2; exit 2; }
mkdir -p "$4"
exe=$(realpath "$1")
ico=$(realpath "$2")
version=$3
out=$(realpath "$4")
sources=${TARVELIO_SOURCES:-${TARVELIO_WEB_SOURCES:-/var/cache/tarvelio-web}}

source_dir() {
  local dir
  dir=$(find "$sources" -maxdepth 1 -type d -name "$1-[0-9]*" | sort | tail -n 1)
  [[ -n "$dir" ]] || { echo "make-packages: no $1 source in $sources" >&2; exit 1; }
  echo "$dir"
}

# Notepad before Windows 10 1903 reads files without a byte-order mark as the ANSI code page
# and, before 1809, shows LF-only files as one line.
windows_text() { printf '\xef\xbb\xbf'; sed 's/\r*$/\r/' "$@"; }

write_notices() {
  local freetype libjpeg sdl year
  freetype=$(source_dir freetype)
  libjpeg=$(source_dir libjpeg-turbo)
  sdl=$(source_dir libsdl2)
  year=$(grep -m 1 -o 'Copyright (C) [0-9]*-[0-9]*' "$freetype/include/freetype/freetype.h" | grep -o '[0-9]*$')
  [[ -n "$year" ]] || { echo "make-packages: no copyright year in $freetype's freetype.h" >&2; exit 1; }
  local rule='================================================================================'
  cat <<EOF
Tarvelio for Windows: notices

tarvelio.exe contains FreeType, libjpeg-turbo, SDL, the Liberation fonts and the MinGW-w64
runtime. Their licences follow. Tarvelio's own licence is in LICENSE.txt.

$rule
FreeType
$rule

Portions of this software are copyright (C) $year The FreeType Project
(www.freetype.org). All rights reserved.

EOF
  cat "$freetype/docs/FTL.TXT"
  printf '\n%s\nlibjpeg-turbo\n%s\n\n' "$rule" "$rule"
  echo 'This software is based in part on the work of the Independent JPEG Group.'
  echo
  cat "$libjpeg/LICENSE.md"
  printf '\n%s\nThe Independent JPEG Group'"'"'s software\n%s\n\n' "$rule" "$rule"
  cat "$libjpeg/README.ijg"
  printf '\n%s\nSDL (Simple DirectMedia Layer)\n%s\n\n' "$rule" "$rule"
  cat "$sdl/LICENSE.txt"
  printf '\n%s\nThe Liberation fonts\n%s\n\n' "$rule" "$rule"
  cat /usr/share/doc/fonts-liberation/copyright
  if [[ -f /usr/share/common-licenses/GPL-2 ]]; then
    printf '\n%s\nGNU General Public License, version 2\n%s\n\n' "$rule" "$rule"
    cat /usr/share/common-licenses/GPL-2
  fi
  printf '\n%s\nThe MinGW-w64 runtime (start-up code, winpthreads)\n%s\n\n' "$rule" "$rule"
  cat /usr/share/doc/mingw-w64-x86-64-dev/copyright
}

stage=$out/stage
rm -rf "$stage"
mkdir -p "$stage"
cp "$exe" "$stage/tarvelio.exe"
# The guide's file name without diacritics: a zip unpacked by an older Windows' Explorer
# mangles them.
/usr/bin/python3 "$root/docs/make_guide.py" "$root/docs/ucitel.md" "$stage/Pruvodce.html" cs
windows_text "$root/LICENSE" >"$stage/LICENSE.txt"
write_notices | windows_text >"$stage/NOTICES.txt"

zip_file=$out/tarvelio-$version-windows-x64.zip
rm -f "$zip_file"
(cd "$stage" && zip -q -X -9 "$zip_file" tarvelio.exe Pruvodce.html LICENSE.txt NOTICES.txt)

setup=$out/tarvelio-$version-setup.exe
# -WX: a warning is an error. makensis warns, and still builds, where a variable or a function
# of the script's error handling is never used, or a define it names is missing.
makensis -V2 -WX -INPUTCHARSET UTF8 "-DVERSION=$version" "-DSTAGE=$stage" "-DICON=$ico" \
  "-DOUTFILE=$setup" "$here/tarvelio.nsi" >&2
echo "make-packages: $zip_file $setup" >&2
