#!/usr/bin/env bash
# The installer under Wine, on the desktop of tests/windows/wine-session.sh:
# installed silently (/S) to Program Files with its Start-menu entry and its
# entry in "Apps & Features", the installed game started from there and
# ended with "Ende", then uninstalled silently with nothing left behind.
#
#   tests/windows/installer.sh SETUP.exe OUT_DIR
set -euo pipefail

setup=$(realpath "${1:?usage: installer.sh SETUP.exe OUT_DIR}")
out=$(realpath "${2:?usage: installer.sh SETUP.exe OUT_DIR}")
[ -n "${WINEPREFIX:-}" ] || { echo "FAIL: run through tests/windows/wine-session.sh"; exit 1; }
[ -f "$setup" ] || { echo "FAIL: no installer $setup"; exit 1; }

export LC_ALL=C.UTF-8
source "$(dirname "${BASH_SOURCE[0]}")/../gui/xsession.sh"
step=start

fail() {
  echo "FAIL in step '$step': $*"
  import -window root "$out/windows-installer-failed.png" 2>/dev/null || true
  session_output
  exit 1
}

folder="$WINEPREFIX/drive_c/Program Files/Morvanispiel"
shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Das Morvanispiel.lnk"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Morvanispiel'
# A value of the uninstall key as reg.exe prints it ("" when missing).
registry_value() {
  wine reg query "$key" /v "$1" /reg:64 2>/dev/null | tr -d '\r' |
    awk -v name="$1" '$1 == name {$1 = ""; $2 = ""; sub(/^ +/, ""); print}'
}
key_exists() { wine reg query "$key" /reg:64 >/dev/null 2>&1; }

step="install"
wine "$setup" /S >"$work/game.log" 2>&1 || fail "the installer ended with $?"
[ -f "$folder/morvanispiel.exe" ] || fail "no morvanispiel.exe in Program Files"
[ -f "$folder/uninstall.exe" ] || fail "no uninstall.exe in Program Files"
[ -f "$shortcut" ] || fail "no Start-menu entry"
[ "$(registry_value DisplayName)" = "Das Morvanispiel" ] || fail "DisplayName is '$(registry_value DisplayName)'"
version=$(basename "$setup" | sed -n 's/^Morvanispiel-\(.*\)-Setup\.exe$/\1/p')
[ "$(registry_value DisplayVersion)" = "$version" ] || fail "DisplayVersion is '$(registry_value DisplayVersion)'"
[ "$(registry_value Publisher)" = "Morvanispiel-Team" ] || fail "Publisher is '$(registry_value Publisher)'"
[ "$(registry_value DisplayIcon)" = 'C:\Program Files\Morvanispiel\morvanispiel.exe,0' ] ||
  fail "DisplayIcon is '$(registry_value DisplayIcon)'"
size_kib=$(($(registry_value EstimatedSize)))
[ "$size_kib" -ge $(($(stat -c %s "$folder/morvanispiel.exe") / 1024)) ] ||
  fail "EstimatedSize is $size_kib KiB, less than the program"
echo "installed: $(ls "$folder" | tr '\n' ' ')with a Start-menu entry; Apps & Features: $size_kib KiB"

step="installed game"
(cd "$folder" && wine 'C:\Program Files\Morvanispiel\morvanispiel.exe') >>"$work/game.log" 2>&1 &
game_pid=$!
wait_window level '^Auswahl$' 60
sleep 1
import -window root "$out/windows-installed.png"
read -r x y w h < <(geometry "$level")
# "Ende" on the level screen (client 440 x 248 at the bottom of Wine's frame).
side=$(((w - 440) / 2))
xdotool mousemove $((x + side + 389)) $((y + h - 248 - side + 234)) click 1
wait_game_exit status 30
[ "$status" -eq 0 ] || fail "the installed game ended with $(exit_description "$status")"
echo "the installed game started from Program Files and ended with \"Ende\""

step="uninstall"
wine "$folder/uninstall.exe" /S >>"$work/game.log" 2>&1 || fail "the uninstaller ended with $?"
# The uninstaller runs from a copy of itself in the temporary folder.
for _ in $(seq 300); do [ -e "$folder" ] || break; sleep 0.1; done
wineserver -w
[ -e "$folder" ] && fail "left in Program Files: $(ls -A "$folder")"
[ -e "$shortcut" ] && fail "the Start-menu entry is left"
key_exists && fail "the uninstall key is left"
echo "uninstalled: nothing left in Program Files, the Start menu or the registry"
