#!/usr/bin/env bash
# The Windows program played under Wine with real mouse clicks, on the
# desktop of tests/windows/wine-session.sh: the level screen and its
# "Highscore" (the list page through the Windows shell), the help screen, a
# level chosen, Escape and "Ja", another level with symbols falling and one
# caught, that game lost and sent to the real highscore server, whose list
# must show the entry: verified by the game's record from the Windows build
# played again on Linux. Then "Ende".
# A screenshot of every step is kept in OUT_DIR (windows-*.png).
#
#   tests/windows/real_window.sh PROGRAM.exe SERVER BASE_URL OUT_DIR
#
# SERVER is a Linux build's morvani-highscore; it serves BASE_URL (the
# address built into the program, on this machine) on the session's loopback.
set -euo pipefail

usage="usage: real_window.sh PROGRAM.exe SERVER BASE_URL OUT_DIR"
program=$(realpath "${1:?$usage}")
server=${2:?$usage}
base_url=${3:?$usage}
out=$(realpath "${4:?$usage}")
[ -n "${WINEPREFIX:-}" ] || { echo "FAIL: run through tests/windows/wine-session.sh"; exit 1; }
[ -x "$server" ] || { echo "FAIL: no highscore server at '$server' (make build)"; exit 1; }
[[ "$base_url" =~ ^http://(localhost|127\.0\.0\.1)(:([0-9]+))?$ ]] ||
  { echo "FAIL: the program sends to $base_url; this test serves only a loopback address"; exit 1; }
port=${BASH_REMATCH[3]:-80}

export LC_ALL=C.UTF-8
# The game in German, as the names this script looks for are (LC_ALL=C.UTF-8
# alone would make it English).
export MORVANI_LANGUAGE=de
source "$(dirname "${BASH_SOURCE[0]}")/../gui/xsession.sh"
step=start
server_pid=
rm -f "$out"/windows-*.png

end_test() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null; fi
  cleanup
}
trap end_test EXIT

shot() { import -window root "$out/windows-$1.png"; }

fail() {
  echo "FAIL in step '$step': $*"
  shot failed 2>/dev/null && echo "screen at the failure: $out/windows-failed.png"
  session_output
  [ -s "$work/server.log" ] && { echo "--- server output:"; cat "$work/server.log"; }
  exit 1
}

# Wine draws a frame of its own around windows (there is no window manager):
# the client area of a window of known client size sits centred at its
# bottom. Left click at client coordinates X Y of WINDOW (client W x H).
client_origin() { # WINDOW W H
  local x y w h
  read -r x y w h < <(geometry "$1")
  local side=$(((w - $2) / 2))
  echo "$((x + side)) $((y + h - $3 - side))"
}
click_in() { # WINDOW W H X Y
  local x y
  read -r x y < <(client_origin "$1" "$2" "$3")
  xdotool mousemove $((x + $4)) $((y + $5))
  sleep 0.2
  xdotool click 1
  sleep 0.3
}
crop_in() { # WINDOW W H X Y CW CH FILE
  local x y
  read -r x y < <(client_origin "$1" "$2" "$3")
  import -window root -crop "${6}x${7}+$((x + $4))+$((y + $5))" +repage "$8"
}

# The main window's client size, as the game lays it out: its play field is
# cropped and clicked by position (the controls by the names the program
# reports).
main_size="792 566"

step="server"
"$server" --listen "127.0.0.1:$port" --database "sqlite:$work/highscore.sqlite" \
  --rate-limit 0 >"$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 100); do grep -q 'listening on' "$work/server.log" && break; sleep 0.1; done
grep -q 'listening on' "$work/server.log" || fail "the highscore server did not start"

record_opened_pages

step="1 level screen"
wine "$program" >"$work/game.log" 2>&1 &
game_pid=$!
wait_window level '^Auswahl$' 60
sleep 1
shot 1-level
click_control '^Auswahl$' Label5 # "Highscore"
for _ in $(seq 300); do [ -s "$work/browser.log" ] && break; sleep 0.1; done
[ -s "$work/browser.log" ] || fail "\"Highscore\" opened no web page"
grep -qxF "$base_url/html/highscore.php?s=1" "$work/browser.log" ||
  fail "\"Highscore\" opened $(head -n 1 "$work/browser.log")"
echo "\"Highscore\" opened $(head -n 1 "$work/browser.log") through the Windows shell"

step="2 help screen"
click_control '^Auswahl$' Label4 # "- ? -"
wait_window help '^Hilfe$' 30
sleep 0.5
shot 2-help
# Escape closes it, once a click has given it the keyboard.
click_control '^Hilfe$' Label1
xdotool key Escape
for _ in $(seq 50); do window_visible '^Hilfe$' || break; sleep 0.2; done
window_visible '^Hilfe$' && fail "the help screen did not close on Escape"
window_visible '^Auswahl$' || fail "the level screen is gone after the help screen"

# A game is lost within seconds unless symbols are caught:
# Escape comes right after a level is chosen, and the symbol is caught in a
# game of its own, which then goes on to be lost.
step="3 level chosen, Escape and Ja"
click_control '^Auswahl$' RLK2002IMAGE
wait_window main '^Das Morvanispiel für Kanadier$' 60
sleep 1
shot 3-main
# A click on the bottom bar gives the main window the keyboard.
click_in "$main" $main_size 600 520
window_visible '^Game Over$' && fail "the game was lost before its Escape"
xdotool key Escape
wait_window box '^Bestätigung$' 10
sleep 0.5
shot 3-abort
read -r bx by bw bh < <(geometry "$box")
# "Ja", the default button, answers Return; the box has the keyboard once clicked.
xdotool mousemove $((bx + 20)) $((by + bh - 20)) click 1
sleep 0.3
xdotool key Return
wait_window level '^Auswahl$' 30
window_visible '^Bestätigung$' && fail "the question is still shown"
echo "Escape, \"Ja\": back on the level screen"

step="4 symbols falling, one caught"
click_control '^Auswahl$' RLK2005IMAGE
wait_window main '^Das Morvanispiel für Einsteiger$' 60
started=$SECONDS
field_h=461
crop_in "$main" $main_size 0 0 792 $field_h "$work/field-a.png"
sleep 1
crop_in "$main" $main_size 0 0 792 $field_h "$work/field-b.png"
changed=$(differing_pixels "$work/field-a.png" "$work/field-b.png")
[[ "$changed" =~ ^[0-9]+$ ]] || fail "compare failed: $changed"
[ "$changed" -gt 100 ] || fail "the play field did not change within a second ($changed pixels differ)"
echo "play field: $changed pixels changed within a second"
# A symbol is where two frames a moment apart differ; the click goes just
# above the lower edge of that patch, where the symbol still is when the
# click comes a moment later.
crop_in "$main" $main_size 8 465 200 22 "$work/score-before.png"
caught=
read -r mx my < <(client_origin "$main" $main_size)
for _ in $(seq 40); do
  window_visible '^Game Over$' && fail "the game was lost before a symbol was caught"
  crop_in "$main" $main_size 0 0 792 $field_h "$work/f1.png"
  sleep 0.05
  crop_in "$main" $main_size 0 0 792 $field_h "$work/f2.png"
  box=$(compare "$work/f1.png" "$work/f2.png" -compose src -highlight-color white -lowlight-color black \
          miff:- 2>/dev/null | convert - -define connected-components:verbose=true \
          -define connected-components:area-threshold=400 -connected-components 8 null: 2>/dev/null |
        awk '$NF ~ /255,255,255|gray\(255\)|#FFFFFF/ {split($2, d, /[x+]/);
             if (d[1] <= 120 && d[2] <= 200) {print $2; exit}}') || true
  if [[ "$box" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]]; then
    bw=${BASH_REMATCH[1]} bh=${BASH_REMATCH[2]} bx=${BASH_REMATCH[3]} by=${BASH_REMATCH[4]}
    xdotool mousemove $((mx + bx + bw / 2)) $((my + by + bh - 10)) click 1
    sleep 0.3
    crop_in "$main" $main_size 8 465 200 22 "$work/score-after.png"
    score_changed=$(differing_pixels "$work/score-before.png" "$work/score-after.png")
    if [[ "$score_changed" =~ ^[0-9]+$ ]] && [ "$score_changed" -gt 0 ]; then caught=yes; break; fi
  fi
  sleep 0.3
done
[ -n "$caught" ] || fail "no symbol caught with forty clicks where symbols fell"
shot 4-caught
echo "a symbol caught: the score changed"

step="5 lost game"
wait_window over '^Game Over$' 240
echo "game over $((SECONDS - started)) s after the level was chosen"
sleep 1
shot 5-gameover

step="6 score sent"
click_control '^Game Over$' NameEDIT
xdotool key ctrl+a
xdotool type --delay 50 "Wine-Spieler"
sleep 0.3
shot 6-name
click_control '^Game Over$' RetryImage
wait_window level '^Auswahl$' 60
for _ in $(seq 100); do [ "$(wc -l <"$work/browser.log")" -ge 2 ] && break; sleep 0.1; done
[ "$(wc -l <"$work/browser.log")" -ge 2 ] || fail "the list page was not opened after sending"
sed -n 2p "$work/browser.log" | grep -qxF "$base_url/html/highscore.php?s=1" ||
  fail "after sending, $(sed -n 2p "$work/browser.log") was opened"
entries=$("$server" --database "sqlite:$work/highscore.sqlite" --list 1)
echo "$entries" | awk -F'\t' '$4 == "Wine-Spieler" {found=1} END {exit !found}' ||
  fail "no verified entry of Wine-Spieler; level 1 holds: $entries"
echo "stored: $entries"

step="7 Ende"
end_with_ende
echo "real window under Wine: all steps passed; screenshots in $out/windows-*.png"
