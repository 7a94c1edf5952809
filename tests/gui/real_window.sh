#!/usr/bin/env bash
# Plays one short game with the real program in a private X server, with real
# mouse clicks: level screen, "total Verrückte" game, symbols falling, game over
# without catching anything, back to the level screen without going online,
# then "Ende". A screenshot of every step is kept in OUT_DIR (gui-*.png).
#
#   tests/gui/real_window.sh PROGRAM [OUT_DIR]     (OUT_DIR: PROGRAM's folder)
#
# Needs Xvfb, xdotool, xdpyinfo and ImageMagick (Debian: xvfb xdotool
# x11-utils imagemagick); exits 77 (skipped) without them.
set -euo pipefail

program=$(realpath "${1:?usage: real_window.sh PROGRAM [OUT_DIR]}")
out=$(realpath "${2:-$(dirname "$program")}")
[ -x "$program" ] || { echo "FAIL: $program is not an executable"; exit 1; }

# Window names are matched in UTF-8 ("für", "Verückte").
export LC_ALL=C.UTF-8
# The game in German, as the names this script looks for are (LC_ALL=C.UTF-8
# alone would make it English).
export MORVANI_LANGUAGE=de
source "$(dirname "${BASH_SOURCE[0]}")/xsession.sh"
require_tools Xvfb xdotool xdpyinfo import compare
step=start
rm -f "$out"/gui-*.png

shot() { import -window root "$1"; }

fail() { fail_showing "$out/gui-failed.png" "$@"; }

# Crop of a client rectangle (window, x, y, w, h) into a file.
crop() {
  local x y _
  read -r x y _ < <(geometry "$1")
  import -window root -crop "${4}x${5}+$((x + $2))+$((y + $3))" +repage "$6"
}

record_opened_pages

step="X server"
start_x_server

step="1 level screen"
QT_QPA_PLATFORM=xcb "$program" >"$work/game.log" 2>&1 &
game_pid=$!
wait_window level '^Auswahl$' 30
sleep 0.5
shot "$out/gui-1-level.png"
# "Highscore" opens the list page: proves the browser catcher works, so that
# its silence in step 5 means something.
click_control '^Auswahl$' Label5 # "Highscore"
for _ in $(seq 300); do [ -s "$work/browser.log" ] && break; sleep 0.1; done
[ -s "$work/browser.log" ] || fail "\"Highscore\" opened no web page"
window_visible '^Auswahl$' || fail "the level screen closed after \"Highscore\""
echo "\"Highscore\" opened $(head -n 1 "$work/browser.log")"
opened_pages=$(wc -l <"$work/browser.log")

step="2 main window"
click_control '^Auswahl$' RLKallesIMAGE
wait_window main '^Das Morvanispiel für total Verückte ;-\)$' 30
window_visible '^Auswahl$' && fail "the level screen is still visible next to the main window"
sleep 0.5
shot "$out/gui-2-main.png"

step="3 falling symbols"
read -r _ _ main_w main_h < <(geometry "$main")
field_h=$((main_h - 105)) # above the bottom bar and its line
crop "$main" 0 0 "$main_w" "$field_h" "$work/field-a.png"
sleep 1
crop "$main" 0 0 "$main_w" "$field_h" "$work/field-b.png"
shot "$out/gui-3-falling.png"
changed=$(differing_pixels "$work/field-a.png" "$work/field-b.png")
[[ "$changed" =~ ^[0-9]+$ ]] || fail "compare failed: $changed"
[ "$changed" -gt 100 ] || fail "the play field did not change within a second ($changed pixels differ)"
echo "play field: $changed pixels changed within a second"

step="4 game over"
started=$SECONDS
wait_window over '^Game Over$' 120
echo "game over after $((SECONDS - started)) s without a catch"
sleep 0.5
shot "$out/gui-4-gameover.png"

step="5 level screen again"
# The box is the square at the check box's left end.
control_rect box_rect '^Game Over$' OnlineCBOX
read -r box_x box_y _ box_h <<<"$box_rect"
box_crop() { import -window root -crop "${box_h}x${box_h}+${box_x}+${box_y}" +repage "$1"; }
box_crop "$work/box-checked.png"
click_control '^Game Over$' OnlineCBOX
# The program repaints the box when it gets to it: a busy machine is slow.
for _ in $(seq 50); do
  box_crop "$work/box-cleared.png"
  changed=$(differing_pixels "$work/box-checked.png" "$work/box-cleared.png")
  [[ "$changed" =~ ^[0-9]+$ ]] || fail "compare failed: $changed"
  [ "$changed" -gt 0 ] && break
  sleep 0.2
done
[ "$changed" -gt 0 ] || fail "clicking the check box did not change it within 10 s"
click_control '^Game Over$' RetryImage
wait_window level '^Auswahl$' 30
window_visible '^Game Over$' && fail "the game-over screen is still visible"
sleep 1
[ "$(wc -l <"$work/browser.log")" -eq "$opened_pages" ] ||
  fail "a web page was opened with the check box cleared: $(tail -n 1 "$work/browser.log")"
shot "$out/gui-5-level-again.png"

step="6 Ende"
end_with_ende

echo "real window: all steps passed; screenshots in $out/gui-*.png"
