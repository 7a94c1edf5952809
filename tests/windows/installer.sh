#!/usr/bin/env bash
# The installer under Wine, on the desktop of tests/windows/wine-session.sh:
# - on an English Windows it speaks English, and cancelled it leaves nothing;
# - an older version installed silently for the player alone into a folder
#   of the player's choosing; the new one through its pages, with a
#   screenshot of each (OUT_DIR/installer-*.png), replaces it there, and its
#   finish page starts the game; on a German Windows all of it in German,
#   the game too, which chooses its language by Windows' own;
# - uninstalling while that game runs is refused with a German message and
#   leaves everything in place; after "Ende" the uninstaller's pages (shot
#   too) remove everything;
# - an older version installed for all users (Program Files, HKLM) is
#   replaced there by a plain silent installation, the game started from
#   Program Files (in English, as that Windows is), then removed silently;
# - Wine's menu builder made no menu entries, in the host's menus or elsewhere.
#
#   tests/windows/installer.sh SETUP.exe OLDER-SETUP.exe OUT_DIR
set -euo pipefail

usage="usage: installer.sh SETUP.exe OLDER-SETUP.exe OUT_DIR"
setup=$(realpath "${1:?$usage}")
older=$(realpath "${2:?$usage}")
out=$(realpath "${3:?$usage}")
[ -n "${WINEPREFIX:-}" ] || { echo "FAIL: run through tests/windows/wine-session.sh"; exit 1; }
[ -f "$setup" ] || { echo "FAIL: no installer $setup"; exit 1; }
[ -f "$older" ] || { echo "FAIL: no older installer $older"; exit 1; }
version=$(basename "$setup" | sed -n 's/^Morvanispiel-\(.*\)-Setup\.exe$/\1/p')
program=$(dirname "$setup")/morvanispiel.exe
licence=$(dirname "$setup")/COPYING.txt

# Wine takes Windows' UI language from the locale a program starts in:
# English here, German where `german` starts it.
export LC_ALL=C.UTF-8
unset MORVANI_LANGUAGE
source "$(dirname "${BASH_SOURCE[0]}")/../gui/xsession.sh"
step=start
# This machine need not have a German locale: one of the test's own.
mkdir "$work/locales"
localedef -i de_DE -f UTF-8 "$work/locales/de_DE.UTF-8" ||
  { echo "FAIL: no German locale could be made (Debian: locales)"; exit 1; }
german() { LOCPATH="$work/locales" LC_ALL=de_DE.UTF-8 "$@"; }
rm -f "$out"/installer-*.png

fail() {
  echo "FAIL in step '$step': $*"
  import -window root "$out/installer-failed.png" 2>/dev/null || true
  session_output
  exit 1
}

shot() { import -window root "$out/installer-$1.png"; }

# Desktop menu entries that Wine's menu builder made for this prefix: in the
# host's menus, those that name the prefix they start in (other programs'
# entries are none of this test's business), and in the session's own desktop
# folders (tests/windows/wine-session.sh), where it would write now, any at
# all. There must be none: the menu builder is off.
menu_entries() {
  local folder
  for folder in "$HOME/.local/share/applications" "$HOME/.config/menus"; do
    if [ -d "$folder" ]; then grep -rlF "$WINEPREFIX" "$folder" || true; fi
  done
  for folder in "$XDG_DATA_HOME/applications" "$XDG_DATA_HOME/desktop-directories" \
    "$XDG_CONFIG_HOME/menus"; do
    if [ -d "$folder" ]; then find "$folder" -type f; fi
  done
}

# A Windows folder of the prefix as a Linux path.
windows_folder() { winepath -u "$(wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r')" 2>/dev/null; }
user_programs="$(windows_folder LOCALAPPDATA)/Programs/Morvanispiel"
user_shortcut="$(windows_folder APPDATA)/Microsoft/Windows/Start Menu/Programs/Das Morvanispiel.lnk"
all_programs="$WINEPREFIX/drive_c/Program Files/Morvanispiel"
all_shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Das Morvanispiel.lnk"
chosen='C:\Spiele\Morvanispiel'
chosen_folder="$WINEPREFIX/drive_c/Spiele/Morvanispiel"
uninstall='Software\Microsoft\Windows\CurrentVersion\Uninstall\Morvanispiel'

# A value of the uninstall key under ROOT (HKCU or HKLM) as reg.exe prints it
# ("" when missing).
registry_value() { # ROOT NAME
  wine reg query "$1\\$uninstall" /v "$2" /reg:64 2>/dev/null | tr -d '\r' |
    awk -v name="$2" '$1 == name {$1 = ""; $2 = ""; sub(/^ +/, ""); print}'
}
key_exists() { wine reg query "$1\\$uninstall" /reg:64 >/dev/null 2>&1; }

# The installation under ROOT in FOLDER (Linux path; WINDOWS_FOLDER as Windows
# writes it) at VERSION, with its shortcut SHORTCUT, is whole.
check_installed() { # ROOT FOLDER WINDOWS_FOLDER SHORTCUT VERSION
  local root=$1 folder=$2 windows=$3 link=$4 expected=$5 size_kib
  [ -f "$folder/morvanispiel.exe" ] || fail "no morvanispiel.exe in $folder"
  [ -f "$folder/uninstall.exe" ] || fail "no uninstall.exe in $folder"
  cmp -s "$folder/COPYING.txt" "$licence" || fail "the licence is not beside the program in $folder"
  [ -f "$link" ] || fail "no Start-menu entry $link"
  [ "$(registry_value "$root" DisplayName)" = "Das Morvanispiel" ] ||
    fail "$root DisplayName is '$(registry_value "$root" DisplayName)'"
  [ "$(registry_value "$root" DisplayVersion)" = "$expected" ] ||
    fail "$root DisplayVersion is '$(registry_value "$root" DisplayVersion)', not $expected"
  [ "$(registry_value "$root" Publisher)" = "Morvanispiel-Team" ] ||
    fail "$root Publisher is '$(registry_value "$root" Publisher)'"
  [ "$(registry_value "$root" InstallLocation)" = "$windows" ] ||
    fail "$root InstallLocation is '$(registry_value "$root" InstallLocation)', not $windows"
  [ "$(registry_value "$root" DisplayIcon)" = "$windows\\morvanispiel.exe,0" ] ||
    fail "$root DisplayIcon is '$(registry_value "$root" DisplayIcon)'"
  size_kib=$(($(registry_value "$root" EstimatedSize)))
  [ "$size_kib" -ge $(($(stat -c %s "$folder/morvanispiel.exe") / 1024)) ] ||
    fail "EstimatedSize is $size_kib KiB, less than the program"
  echo "installed $expected in $windows ($(ls "$folder" | tr '\n' ' ')), Start menu and $root entry; $size_kib KiB"
}

# Nothing of the game under ROOT, in FOLDER or at SHORTCUT.
check_absent() { # ROOT FOLDER SHORTCUT
  key_exists "$1" && fail "an uninstall key under $1"
  [ -e "$2" ] && fail "left in $2: $(ls -A "$2")"
  [ -e "$3" ] && fail "a Start-menu entry $3"
  return 0
}

# A visible window of the caption REGEX (the installer's, the game's), up
# within SECONDS; its id into VAR.
wait_shown() { # VAR REGEX SECONDS
  local deadline=$((SECONDS + $3)) wid
  while [ $SECONDS -le $deadline ]; do
    wid=$(xdotool search --onlyvisible --name "$2" 2>/dev/null | head -n 1) || true
    if [ -n "$wid" ]; then printf -v "$1" %s "$wid"; return; fi
    sleep 0.2
  done
  fail "no window '$2' after $3 s"
}

# Return on the page shown, after its screenshot NAME.
next_page() { # NAME
  sleep 1
  shot "$1"
  xdotool key Return
}

# The game's level screen, as the finish page or Program Files started it,
# by its caption in the language the game chose; "Ende" ("Quit"; client
# 440 x 248 at the bottom of Wine's frame) ends it.
wait_game() { # CAPTION
  level_caption="^$1\$"
  wait_shown level "$level_caption" 60
}
end_game() {
  local x y w h side
  read -r x y w h < <(geometry "$level")
  side=$(((w - 440) / 2))
  xdotool mousemove $((x + side + 389)) $((y + h - 248 - side + 234)) click 1
  for _ in $(seq 300); do window_visible "$level_caption" || break; sleep 0.1; done
  window_visible "$level_caption" && fail "the game did not end on its last link"
  wineserver -w
}

step="the installer on an English Windows, cancelled"
wine "$setup" >"$work/game.log" 2>&1 &
installer_pid=$!
wait_shown installer '^Install Das Morvanispiel$' 60
sleep 1
shot 0-english
xdotool key Escape
# The question "Do you really want to stop the installation?" has the
# installer's caption too.
for _ in $(seq 100); do
  [ "$(xdotool search --onlyvisible --name '^Install Das Morvanispiel$' 2>/dev/null | wc -l)" -ge 2 ] &&
    break
  sleep 0.1
done
sleep 0.5
shot 0-english-cancel
xdotool key Return # Yes
wait "$installer_pid" || true
for _ in $(seq 100); do window_visible '^Install Das Morvanispiel$' || break; sleep 0.1; done
window_visible '^Install Das Morvanispiel$' && fail "the cancelled installer did not end"
check_absent HKCU "$user_programs" "$user_shortcut"
echo "the installer spoke English and, cancelled, installed nothing"

step="older version for the player alone, in a folder of its own"
wine "$older" /S "/D=$chosen" >>"$work/game.log" 2>&1 || fail "the older installer ended with $?"
wineserver -w
check_installed HKCU "$chosen_folder" "$chosen" "$user_shortcut" 0.9.0

step="the new version through its pages, on a German Windows"
german wine "$setup" >>"$work/game.log" 2>&1 &
installer_pid=$!
wait_shown installer '^Das Morvanispiel installieren$' 60
next_page 1-welcome
next_page 2-users
next_page 3-folder
sleep 0.3
shot 4-installing
sleep 3
next_page 5-finish # "Das Morvanispiel jetzt starten" is checked
wait "$installer_pid" || fail "the installer ended with $?"
check_installed HKCU "$chosen_folder" "$chosen" "$user_shortcut" "$version"
cmp -s "$chosen_folder/morvanispiel.exe" "$program" || fail "the program was not replaced"
[ -e "$user_programs" ] && fail "a second installation in $user_programs"
key_exists HKLM && fail "an uninstall key under HKLM"
echo "the new version replaced the older one in $chosen"

step="the game started from the finish page"
wait_game Auswahl
echo "the finish page started the game, in German"

step="uninstall while the game runs"
german wine "$chosen_folder/uninstall.exe" >>"$work/game.log" 2>&1 &
uninstaller_pid=$!
wait_shown message '^Das Morvanispiel entfernen$' 60
sleep 1
shot 6-uninstall-while-running
xdotool key Return
wait "$uninstaller_pid" || true
for _ in $(seq 100); do window_visible '^Das Morvanispiel entfernen$' || break; sleep 0.1; done
window_visible '^Das Morvanispiel entfernen$' && fail "the uninstaller did not end after its message"
# The uninstaller in the folder hands over to a copy of itself and ends at
# once with 0; run in place (_?=), it ends with the copy's exit code.
status=0
wine "$chosen_folder/uninstall.exe" /S "_?=$chosen" >>"$work/game.log" 2>&1 || status=$?
[ "$status" -ne 0 ] || fail "the silent uninstaller reported success while the game runs"
check_installed HKCU "$chosen_folder" "$chosen" "$user_shortcut" "$version"
echo "uninstalling was refused while the game runs (exit code $status), everything left in place"
end_game

step="uninstall for the player alone, through its pages"
german wine "$chosen_folder/uninstall.exe" >>"$work/game.log" 2>&1 ||
  fail "the uninstaller ended with $?"
# The uninstaller runs from a copy of itself in the temporary folder.
# Its caption ends in a blank on its pages.
wait_shown uninstaller '^Das Morvanispiel entfernen $' 60
next_page 7-uninstall-confirm
sleep 2
next_page 8-uninstall-done
for _ in $(seq 300); do [ -e "$chosen_folder" ] || break; sleep 0.1; done
wineserver -w
check_absent HKCU "$chosen_folder" "$user_shortcut"
echo "uninstalled: nothing left in $chosen, the Start menu or HKCU"

step="older version for all users"
wine "$older" /S /AllUsers >>"$work/game.log" 2>&1 || fail "the older installer ended with $?"
wineserver -w
check_installed HKLM "$all_programs" 'C:\Program Files\Morvanispiel' "$all_shortcut" 0.9.0

step="the new version silently over the one for all users"
wine "$setup" /S >>"$work/game.log" 2>&1 || fail "the installer ended with $?"
wineserver -w
check_installed HKLM "$all_programs" 'C:\Program Files\Morvanispiel' "$all_shortcut" "$version"
check_absent HKCU "$user_programs" "$user_shortcut"
echo "the new version replaced the older one in Program Files"

step="the game from Program Files"
(cd "$all_programs" && wine 'C:\Program Files\Morvanispiel\morvanispiel.exe') >>"$work/game.log" 2>&1 &
wait_game 'Level choice'
end_game
echo "the installed game started from Program Files in English and ended with \"Quit\""

step="uninstall for all users"
quiet=$(registry_value HKLM QuietUninstallString)
[ "$quiet" = '"C:\Program Files\Morvanispiel\uninstall.exe" /AllUsers /S' ] ||
  fail "QuietUninstallString is '$quiet'"
wine "$all_programs/uninstall.exe" /AllUsers /S >>"$work/game.log" 2>&1 ||
  fail "the uninstaller ended with $?"
for _ in $(seq 300); do [ -e "$all_programs" ] || break; sleep 0.1; done
wineserver -w
check_absent HKLM "$all_programs" "$all_shortcut"
echo "uninstalled: nothing left in Program Files, the Start menu or HKLM"

step="the desktop's menus"
entries=$(menu_entries)
[ -z "$entries" ] || fail "Wine's menu builder made menu entries: $entries"
echo "no menu entries of the game or this prefix in the host's or the session's menus"
