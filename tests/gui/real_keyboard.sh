#!/usr/bin/env bash
# A player without a mouse, with the real program in a private X server and
# real keys: the level screen's focus frame, the help screen opened and closed
# by keys, a level chosen by its digit, and after the game over a score that
# cannot reach the highscore server (the program runs without any network):
# one message box, no list page. Then the same frame at twice the density.
# The windows carry the class that the desktop entry names. Screenshots are
# kept in OUT_DIR (real-keyboard-*.png).
#
#   tests/gui/real_keyboard.sh PROGRAM [OUT_DIR]
#
# Needs Xvfb, xdotool, xdpyinfo, xprop, ImageMagick and unshare; exits 77
# (skipped) without them.
set -euo pipefail

program=$(realpath "${1:?usage: real_keyboard.sh PROGRAM [OUT_DIR]}")
out=$(realpath "${2:-$(dirname "$program")}")
desktop_entry=$(dirname "$(realpath "${BASH_SOURCE[0]}")")/../../packaging/de.morvani.Morvanispiel.desktop

export LC_ALL=C.UTF-8
# The game in German, as the names this script looks for are (LC_ALL=C.UTF-8
# alone would make it English).
export MORVANI_LANGUAGE=de
source "$(dirname "${BASH_SOURCE[0]}")/xsession.sh"
require_tools Xvfb xdotool xdpyinfo xprop import convert unshare
step=start
rm -f "$out"/real-keyboard-*.png

fail() { fail_showing "$out/real-keyboard-failed.png" "$@"; }

# Without a network of its own the program reaches no server at all.
if unshare -n true 2>/dev/null; then
  offline=(unshare -n)
elif unshare -rn true 2>/dev/null; then
  offline=(unshare -rn)
else
  echo "SKIP: no network namespace can be made here"
  exit 77
fi

record_opened_pages

# The colour of one client pixel of a window, as RRGGBB.
pixel() { # WINDOW X Y
  local x y _
  read -r x y _ < <(geometry "$1")
  import -window root -crop "1x1+$((x + $2))+$((y + $3))" +repage "$work/pixel.png"
  convert "$work/pixel.png" -format '%[hex:u.p{0,0}]' info: | cut -c1-6
}

# Checks that the focus frame's navy line runs above the element whose client
# top-left is X Y and width W (all in device pixels; LINE: the line's offset
# above the element's top).
frame_above() { # WINDOW X Y W LINE WHAT
  local colour
  colour=$(pixel "$1" $(($2 + $4 / 2)) $(($3 - $5)))
  [ "$colour" = 000080 ] || fail "no focus frame above $6 (colour $colour)"
}

step="X server"
start_x_server
export QT_QPA_PLATFORM=xcb

step="window class"
"${offline[@]}" "$program" >"$work/game.log" 2>&1 &
game_pid=$!
wait_window level '^Auswahl$' 30
wait_focus "$level" 30
class=$(xprop -id "$level" WM_CLASS | sed -n 's/.*", "\(.*\)"$/\1/p')
wanted=$(sed -n 's/^StartupWMClass=//p' "$desktop_entry")
[ -n "$wanted" ] || fail "the desktop entry names no StartupWMClass"
[ "$class" = "$wanted" ] || fail "window class '$class', the desktop entry says '$wanted'"
echo "window class $class, as the desktop entry says"

step="focus frame"
xdotool key Tab Tab
sleep 0.5
import -window root "$out/real-keyboard-frame.png"
frame_above "$level" 128 72 90 2 "the 2002 button"
xdotool key shift+Tab
sleep 0.5
frame_above "$level" 32 72 90 2 "the 2005 button"
echo "Tab and Shift+Tab move the frame"

step="Highscore by keys"
xdotool key Right Right Right Right Return
for _ in $(seq 100); do [ -s "$work/browser.log" ] && break; sleep 0.1; done
[ -s "$work/browser.log" ] || fail "Return on \"Highscore\" opened no web page"
opened_pages=$(wc -l <"$work/browser.log")
window_visible '^Auswahl$' || fail "the level screen closed after \"Highscore\""

step="help by keys"
xdotool key Right Return
wait_window help '^Hilfe$' 30
wait_focus "$help" 30
sleep 0.5
import -window root "$out/real-keyboard-help.png"
xdotool key Return
for _ in $(seq 100); do window_visible '^Hilfe$' || break; sleep 0.1; done
window_visible '^Hilfe$' && fail "Return did not close the help screen"
window_visible '^Auswahl$' || fail "the level screen is gone after the help screen"
wait_focus "$level" 30
xdotool key Escape
sleep 0.5
window_visible '^Auswahl$' || fail "Escape closed the level screen"
echo "help opened and closed by keys; Escape leaves the level screen alone"

step="level by its digit"
xdotool key 4
wait_window main '^Das Morvanispiel für total Verückte ;-\)$' 30
echo "4 chose the level of the total Verrückte"

step="game over, score not sent"
wait_window over '^Game Over$' 120
wait_focus "$over" 30
sleep 0.5
xdotool key Return # the box is checked: send
wait_window box '^Das Morvanispiel$' 30
sleep 0.5
import -window root "$out/real-keyboard-not-sent.png"
[ "$(wc -l <"$work/browser.log")" -eq "$opened_pages" ] ||
  fail "the list page was opened for a score that was not sent"
wait_focus "$box" 30
xdotool key Return
wait_window level '^Auswahl$' 30
window_visible '^Das Morvanispiel$' && fail "the message box is still shown"
sleep 1
[ "$(wc -l <"$work/browser.log")" -eq "$opened_pages" ] ||
  fail "the list page was opened after the message box"
echo "a score without a network: one message box, no list page"

step="Ende by keys"
wait_focus "$level" 30
xdotool key Tab Return # from "- ? -" on to "Ende"
wait_game_exit status 30
[ "$status" -eq 0 ] || fail "the program ended with $(exit_description "$status")"

step="focus frame at twice the density"
QT_SCALE_FACTOR=2 "$program" >"$work/game.log" 2>&1 &
game_pid=$!
wait_window level '^Auswahl$' 30
wait_focus "$level" 30
xdotool key Tab Tab
sleep 0.5
import -window root "$out/real-keyboard-frame@2x.png"
frame_above "$level" 256 144 180 4 "the 2002 button at twice the density"
xdotool key shift+Tab shift+Tab Return # back round to "Ende"
wait_game_exit status 30
[ "$status" -eq 0 ] || fail "the program ended with $(exit_description "$status")"

echo "real keyboard: all steps passed; screenshots in $out/real-keyboard-*.png"
