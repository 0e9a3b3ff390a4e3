#!/usr/bin/env bash
# Builds the Debian package from an already built tree (CPack reuses the built executable)
# and inspects it: exactly the expected files, the control fields, the launcher and the
# AppStream metadata through their validators, the manual pages, the teacher's guide, the
# copyright file and lintian's verdict (no error, no warning). 77 means a tool it needs is not installed.
#
# Usage: check_package.sh BUILD_DIR
set -u
build=$(readlink -f "${1:?usage: check_package.sh BUILD_DIR}")
for tool in cpack dpkg-deb dpkg-parsechangelog desktop-file-validate appstreamcli lintian man identify; do
  command -v "$tool" >/dev/null && continue
  [ -n "${CI:-}" ] && { echo "FAIL: $tool is not installed"; exit 1; }
  echo "SKIP: $tool is not installed"
  exit 77
done
work=$(mktemp -d /tmp/tarvelio-package.XXXXXX)
trap 'rm -rf "$work"' EXIT

readonly ID=cz.lumiraks.Tarvelio
passed=0 failed=0
pass() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); echo "FAIL: $*"; }
check() { # what expected actual
  if [ "$2" = "$3" ]; then pass; else fail "$1: expected '$2', saw '$3'"; fi
}

# The version the tree was configured with (CMakeLists.txt's project()), which the package, its
# metadata and its changelog must all carry.
version=$(cat "$build/version.txt") || { echo "FAIL: no version.txt in $build"; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log"; echo "FAIL: cpack did not build the package"; exit 1; }
deb=$work/out/tarvelio_${version}_amd64.deb
[ -f "$deb" ] || { ls "$work/out"; echo "FAIL: no $deb"; exit 1; }
echo "# $(du -k "$deb" | cut -f1) kB: $(basename "$deb")"

# ---------------------------------------------------------------- contents and fields
expected="./usr/bin/tarvelio
./usr/share/applications/$ID.desktop
./usr/share/doc/tarvelio/changelog.gz
./usr/share/doc/tarvelio/copyright
./usr/share/doc/tarvelio/teacher.html
./usr/share/doc/tarvelio/teacher.md
./usr/share/doc/tarvelio/ucitel.html
./usr/share/doc/tarvelio/ucitel.md"
for size in 16 22 24 32 48 64 128 256; do
  expected+=$'\n'"./usr/share/icons/hicolor/${size}x${size}/apps/$ID.png"
done
expected+="
./usr/share/icons/hicolor/scalable/apps/$ID.svg
./usr/share/man/cs/man1/tarvelio.1.gz
./usr/share/man/man1/tarvelio.1.gz
./usr/share/metainfo/$ID.metainfo.xml"
listing=$(dpkg-deb -c "$deb")
files=$(awk '$1 !~ /^d/ {print $NF}' <<<"$listing" | LC_ALL=C sort)
check "files in the package" "$(LC_ALL=C sort <<<"$expected")" "$files"
check "owners" "root/root" "$(awk '{print $2}' <<<"$listing" | sort -u)"
check "executable mode" "-rwxr-xr-x" "$(awk '$NF == "./usr/bin/tarvelio" {print $1}' <<<"$listing")"

field() { dpkg-deb -f "$deb" "$1"; }
check "Package" tarvelio "$(field Package)"
check "Version" "$version" "$(field Version)"
check "Section" education "$(field Section)"
check "Architecture" "$(dpkg --print-architecture)" "$(field Architecture)"
check "Maintainer" "The Tarvelio developers <tarvelio@lumiraks.cz>" "$(field Maintainer)"
check "Description synopsis" "classroom demonstration of the thermal expansion of solids" \
  "$(field Description | head -1)"
depends=$(field Depends)
# Computed by dpkg-shlibdeps from the executable: every library it links, with a version.
for library in libc6 libsdl2-2.0-0 libfreetype6 libjpeg62-turbo libx11-6 libstdc++6; do
  grep -Eq "(^|, )${library//+/\\+}( \(>= [^)]+\))?(,|$)" <<<"$depends" && pass ||
    fail "Depends lacks $library: $depends"
done

# ---------------------------------------------------------------- what the files say
root=$work/root
dpkg-deb -x "$deb" "$root"
desktop=$root/usr/share/applications/$ID.desktop
# Clean means no output at all: a hint (two main categories put the launcher in two menus) too.
out=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$out" ] && pass ||
  fail "desktop-file-validate: $out"
check "launcher Exec" tarvelio "$(sed -n 's/^Exec=//p' "$desktop")"
check "launcher Icon" "$ID" "$(sed -n 's/^Icon=//p' "$desktop")"
check "launcher class" Tarvelio "$(sed -n 's/^StartupWMClass=//p' "$desktop")"
check "launcher categories" "Education;Physics;" "$(sed -n 's/^Categories=//p' "$desktop")"
grep -q '^GenericName\[cs\]=' "$desktop" && grep -q '^Comment\[cs\]=' "$desktop" &&
  grep -q '^Keywords\[cs\]=' "$desktop" && pass || fail "the launcher has no Czech texts"

metainfo=$root/usr/share/metainfo/$ID.metainfo.xml
out=$(appstreamcli validate --no-net "$metainfo" 2>&1) && pass || fail "appstreamcli: $out"
grep -qF "<release version=\"$version\"" "$metainfo" && pass || fail "no release $version in the metainfo"
grep -q "<launchable type=\"desktop-id\">$ID.desktop</launchable>" "$metainfo" && pass ||
  fail "the metainfo does not name the launcher"

for size in 16 22 24 32 48 64 128 256; do
  check "icon ${size}x${size}" "${size}x${size} srgba" \
    "$(identify -format '%wx%h %[channels]' "$root/usr/share/icons/hicolor/${size}x${size}/apps/$ID.png")"
done

for page in man/man1 man/cs/man1; do
  file=$root/usr/share/$page/tarvelio.1.gz
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$file" 2>&1 >/dev/null)
  [ -z "$warnings" ] && pass || fail "$page/tarvelio.1: $warnings"
  # gzip -n: no name and no time in the header (bytes 4-7), so builds are reproducible
  check "$page/tarvelio.1.gz time stamp" "00000000" "$(od -An -tx1 -j4 -N4 "$file" | tr -d ' ')"
  zcat "$file" | grep '^\.TH ' | grep -qF "\"Tarvelio $version\"" && pass ||
    fail "$page/tarvelio.1 does not name version $version"
done
check "NAME of the Czech page" "tarvelio - školní ukázka tepelné roztažnosti pevných látek" \
  "$(LC_ALL=C.UTF-8 man -l "$root/usr/share/man/cs/man1/tarvelio.1.gz" 2>/dev/null | sed -n '/^JMÉNO/{n;p}' | sed 's/^ *//')"

doc=$root/usr/share/doc/tarvelio
# The guide's pages: each in its language, titled with its Markdown's first heading, with
# nothing to fetch (read where there is no network), and named by both manual pages.
for pair in ucitel=cs teacher=en; do
  name=${pair%=*} language=${pair#*=}
  page=$doc/$name.html
  heading=$(sed -n 's/^# *//p' "$doc/$name.md" | head -1 | tr -d '*_`')
  grep -qF "<html lang=\"$language\">" "$page" && pass || fail "$name.html is not marked lang=$language"
  grep -qF "<title>$heading</title>" "$page" && pass || fail "$name.html is not titled '$heading'"
  grep -q "<h1>" "$page" && pass || fail "$name.html has no heading"
  fetched=$(grep -oiE '(src|href)="[^"]+"|url\(|@import' "$page" | grep -vE '="(#|data:)')
  [ -z "$fetched" ] && pass || fail "$name.html fetches: $fetched"
  for man in man/man1 man/cs/man1; do
    LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$root/usr/share/$man/tarvelio.1.gz" 2>/dev/null |
      grep -qF "/usr/share/doc/tarvelio/$name.html" && pass ||
      fail "$man/tarvelio.1 does not name /usr/share/doc/tarvelio/$name.html"
  done
done
check "changelog version" "$version" "$(dpkg-parsechangelog -l "$doc/changelog.gz" -S Version 2>&1)"
copyright=$doc/copyright
check "copyright format" "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" \
  "$(head -1 "$copyright")"
for needle in "License: Expat" "Permission is hereby granted, free of charge" \
  "License: Liberation-GPL-2-with-font-exception" "As a special exception, if you create a document" \
  "/usr/share/common-licenses/GPL-2"; do
  grep -qF "$needle" "$copyright" && pass || fail "the copyright file lacks '$needle'"
done

# ---------------------------------------------------------------- lintian
# Information tags may stay (see the packaging notes in the README); errors and warnings not.
tags=$(lintian --fail-on none "$deb" 2>/dev/null | grep -E '^[EW]: ')
[ -z "$tags" ] && pass || fail "lintian: $tags"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
