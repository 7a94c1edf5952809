#!/usr/bin/env bash
# What a player trips over, with the real program in a private X server and
# real input: an incomplete installation (no image plugins) says so and ends
# with 1; the main window has the keys after a level choice even with the
# pointer elsewhere; a double click on "Ja" in the abort box chooses no level.
# Screenshots are kept in OUT_DIR (real-player-*.png).
#
#   tests/gui/real_player.sh PROGRAM XCB_PLUGIN [OUT_DIR]   (XCB_PLUGIN: Qt's libqxcb.so)
#
# Needs Xvfb, xdotool, xdpyinfo and ImageMagick; exits 77 (skipped) without them.
set -euo pipefail

usage="usage: real_player.sh PROGRAM XCB_PLUGIN [OUT_DIR]"
program=$(realpath "${1:?$usage}")
xcb=$(realpath "${2:?$usage}")
out=$(realpath "${3:-$(dirname "$program")}")

export LC_ALL=C.UTF-8
# The game in German, as the names this script looks for are (LC_ALL=C.UTF-8
# alone would make it English).
export MORVANI_LANGUAGE=de
source "$(dirname "${BASH_SOURCE[0]}")/xsession.sh"
require_tools Xvfb xdotool xdpyinfo import
step=start
rm -f "$out"/real-player-*.png

fail() { fail_showing "$out/real-player-failed.png" "$@"; }

step="X server"
start_x_server
export QT_QPA_PLATFORM=xcb

step="incomplete installation"
# The program folder as copied by someone who left out "imageformats".
mkdir -p "$work/copy/plugins/platforms"
cp "$program" "$work/copy/"
ln -s "$xcb" "$work/copy/plugins/platforms/"
glx=$(dirname "$(dirname "$xcb")")/xcbglintegrations
if [ -d "$glx" ]; then ln -s "$glx" "$work/copy/plugins/"; fi
printf '[Paths]\nPlugins=%s\n' "$work/copy/plugins" >"$work/copy/qt.conf"
line="Das Spiel ist unvollständig installiert: Bild 1 kann nicht gelesen werden. Bitte installiere das Spiel neu."
QT_PLUGIN_PATH= "$work/copy/$(basename "$program")" >"$work/game.log" 2>&1 &
game_pid=$!
wait_window box '^Das Morvanispiel$' 30
sleep 0.5
import -window root "$out/real-player-incomplete.png"
grep -qxF "$line" "$work/game.log" || fail "stderr lacks the line '$line'"
[ "$(xdotool search --onlyvisible --name '.' 2>/dev/null | wc -l)" -eq 1 ] ||
  fail "more than the message box is shown"
point_at "$box" 20 20
wait_focus "$box" 30
xdotool key Return
wait_game_exit status 30
[ "$status" -eq 1 ] || fail "$(exit_description "$status") instead of exit code 1"
echo "incomplete installation: the message box, the line on stderr, exit code 1"

step="keys after the level choice"
"$program" >"$work/game.log" 2>&1 &
game_pid=$!
wait_window level '^Auswahl$' 30
sleep 0.5
click_control '^Auswahl$' RLK2005IMAGE
wait_window main '^Das Morvanispiel für Einsteiger$' 30
xdotool mousemove 1 1 # away from every window
sleep 0.5
wait_focus "$main" 30
xdotool key Escape
wait_window box '^Bestätigung$' 30
import -window root "$out/real-player-abort.png"
echo "the main window had the keys with the pointer outside it"

step="double click on Ja"
point_at_control '^Bestätigung$' Ja # over a level button of the screen to come
xdotool click --repeat 2 --delay 100 1
wait_window level '^Auswahl$' 30
over_a_level=
eval "$(xdotool getmouselocation --shell)"
for button in RLK2005IMAGE RLK2002IMAGE RLK2000IMAGE RLKallesIMAGE; do
  control_rect rect '^Auswahl$' "$button"
  read -r bx by bw bh <<<"$rect"
  if [ "$X" -ge "$bx" ] && [ "$X" -lt $((bx + bw)) ] && [ "$Y" -ge "$by" ] && [ "$Y" -lt $((by + bh)) ]; then
    over_a_level=$button
  fi
done
[ -n "$over_a_level" ] || fail "\"Ja\" does not lie over a level button: the double click proves nothing"
sleep 1
window_visible '^Auswahl$' || fail "the second click chose a level"
window_visible '^Das Morvanispiel' && fail "the main window is shown again"
import -window root "$out/real-player-after-double-click.png"
echo "a double click on Ja left the level screen waiting"

step="Ende"
end_with_ende
echo "real player: all steps passed; screenshots in $out/real-player-*.png"
