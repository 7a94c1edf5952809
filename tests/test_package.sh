#!/usr/bin/env bash
# Builds the .deb from a configured and built tree into a temporary folder,
# unpacks it into a temporary root (no root rights needed) and checks that a
# desktop gets everything it needs: the program, the menu entry, every icon
# size, the software-centre description, the licence and the right package
# dependencies.
#
#   tests/test_package.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: test_package.sh BUILD_DIR}" && pwd)

for tool in cpack dpkg-deb dpkg-shlibdeps; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is missing (Debian package dpkg-dev)"
    exit 77
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; echo "FAIL: cpack could not build the package"; exit 1; }
debs=("$work"/out/morvanispiel_*.deb)
[ -f "${debs[0]}" ] || { cat "$work/cpack.log"; echo "FAIL: no morvanispiel_*.deb"; exit 1; }
deb=${debs[0]}
echo "built $(basename "$deb")"

root=$work/root
dpkg-deb -x "$deb" "$root"
share=$root/usr/share

[ -x "$root/usr/bin/morvanispiel" ] || fail "usr/bin/morvanispiel missing or not executable"

desktop=$share/applications/de.morvani.Morvanispiel.desktop
if [ -f "$desktop" ]; then
  for line in 'Name=Das Morvanispiel' 'Exec=morvanispiel' 'Icon=morvanispiel' \
              'Categories=Game;ArcadeGame;' 'Type=Application' 'StartupWMClass=morvanispiel'; do
    grep -qxF "$line" "$desktop" || fail "desktop entry lacks the line '$line'"
  done
  grep -q '^Comment=.' "$desktop" || fail "desktop entry has no Comment"
  # English for every desktop language but German, which has its own.
  for key in GenericName Comment Keywords; do
    grep -q "^$key\[de\]=." "$desktop" || fail "desktop entry has no German $key"
  done
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the desktop entry"
  else
    echo "note: desktop-file-validate missing (desktop-file-utils), entry not validated"
  fi
else
  fail "desktop entry missing: ${desktop#"$root"}"
fi

# The licence where Debian keeps it: the repository's COPYING, the GPL 3.
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
copyright=$share/doc/morvanispiel/copyright
if [ -f "$copyright" ]; then
  cmp -s "$copyright" "$source_dir/COPYING" || fail "${copyright#"$root"} differs from COPYING"
  head -n 2 "$copyright" | grep -q 'GNU GENERAL PUBLIC LICENSE' ||
    fail "${copyright#"$root"} is not the GNU General Public License"
  grep -q 'Version 3, 29 June 2007' "$copyright" || fail "${copyright#"$root"} is not version 3"
else
  fail "licence missing: ${copyright#"$root"}"
fi

# A PNG's width and height are the big-endian words at bytes 16 and 20.
png_size() { od -An -tu1 -j16 -N8 "$1" |
  awk '{ printf "%dx%d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'; }
for size in 16 32 48 64 128 256; do
  icon=$share/icons/hicolor/${size}x${size}/apps/morvanispiel.png
  if [ -f "$icon" ]; then
    got=$(png_size "$icon")
    [ "$got" = "${size}x${size}" ] || fail "${icon#"$root"} is $got, not ${size}x${size}"
  else
    fail "icon missing: ${icon#"$root"}"
  fi
done

metainfo=$share/metainfo/de.morvani.Morvanispiel.metainfo.xml
if [ -f "$metainfo" ]; then
  grep -q '<id>de.morvani.Morvanispiel</id>' "$metainfo" || fail "metainfo has the wrong id"
  grep -q '<launchable type="desktop-id">de.morvani.Morvanispiel.desktop</launchable>' "$metainfo" ||
    fail "metainfo does not launch the desktop entry"
  if grep -q '@' "$metainfo"; then fail "metainfo still has unreplaced @VARIABLES@"; fi
  [ "$(grep -c '<summary xml:lang="de">' "$metainfo")" = 1 ] || fail "metainfo has no German summary"
  [ "$(grep -c '<p>' "$metainfo")" = "$(grep -c '<p xml:lang="de">' "$metainfo")" ] ||
    fail "metainfo's description is not in German for each paragraph"
  if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects the metainfo"
  else
    echo "note: appstreamcli missing (appstream), metainfo not validated"
  fi
else
  fail "metainfo missing: ${metainfo#"$root"}"
fi

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
dep_names=$(tr ',|' '\n\n' <<<"$depends" | sed 's/(.*//; s/[[:space:]]//g')
for dep in libqt6widgets6 fonts-liberation2 qt6-qpa-plugins qt6-translations-l10n; do
  grep -qxF "$dep" <<<"$dep_names" || fail "Depends does not name $dep"
done
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "Section is not games"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "package OK"
