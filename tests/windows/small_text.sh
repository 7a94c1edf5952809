#!/usr/bin/env bash
# The game's small text under Wine on a Windows desktop at 100 % and at
# 150 % (96 and 144 dots per inch): the help screen, whose texts are the
# small face, shot at each scale into OUT_DIR/small-text-100.png and
# small-text-150.png, and its window grown by the scale.
#
#   tests/windows/small_text.sh PROGRAM.exe OUT_DIR
set -euo pipefail

usage="usage: small_text.sh PROGRAM.exe OUT_DIR"
program=$(realpath "${1:?$usage}")
out=$(realpath "${2:?$usage}")
[ -n "${WINEPREFIX:-}" ] || { echo "FAIL: run through tests/windows/wine-session.sh"; exit 1; }

export LC_ALL=C.UTF-8
# The game in German, as the names this script looks for are (LC_ALL=C.UTF-8
# alone would make it English).
export MORVANI_LANGUAGE=de
source "$(dirname "${BASH_SOURCE[0]}")/../gui/xsession.sh"
step=start
rm -f "$out"/small-text-*.png

fail() { fail_showing "$out/small-text-failed.png" "$@"; }

desktop='HKCU\Control Panel\Desktop'
# The program reports its controls in Qt's device-independent pixels; on the
# screen each is PERCENT / 100 of them.
click_scaled() { # REGEX NAME PERCENT
  local rect x y w h
  control_rect rect "$1" "$2"
  read -r x y w h <<<"$rect"
  xdotool mousemove $(((x + w / 2) * $3 / 100)) $(((y + h / 2) * $3 / 100))
  sleep 0.2
  xdotool click 1
  sleep 0.3
}
set_scale() { # DPI
  wine reg add "$desktop" /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1 ||
    fail "the desktop's scale could not be set"
  wineserver -w
}

for percent in 100 150; do
  step="help screen at $percent %"
  set_scale $((96 * percent / 100))
  wine "$program" >"$work/game.log" 2>&1 &
  game_pid=$!
  wait_window level '^Auswahl$' 60
  click_scaled '^Auswahl$' Label4 $percent # "- ? -"
  wait_window help '^Hilfe$' 30
  sleep 1
  read -r x y w h < <(geometry "$help")
  import -window root -crop "${w}x${h}+${x}+${y}" +repage "$out/small-text-$percent.png"
  # The client area is 565 x 521 at 100 %; Wine's frame adds a little.
  min_w=$((565 * percent / 100)) min_h=$((521 * percent / 100))
  [ "$w" -ge "$min_w" ] && [ "$w" -le $((min_w + 40)) ] && [ "$h" -ge "$min_h" ] &&
    [ "$h" -le $((min_h + 60)) ] ||
    fail "the help screen is ${w} x ${h} at $percent %, not about $min_w x $min_h"
  echo "help screen at $percent %: ${w} x ${h} with its frame, $out/small-text-$percent.png"
  click_scaled '^Hilfe$' Label1 $percent
  xdotool key Escape
  for _ in $(seq 50); do window_visible '^Hilfe$' || break; sleep 0.2; done
  window_visible '^Hilfe$' && fail "the help screen did not close on Escape"
  click_scaled '^Auswahl$' Label3 $percent # "Ende"
  wait_game_exit status 30
  [ "$status" -eq 0 ] || fail "the program ended with $(exit_description "$status")"
  wineserver -w
done
set_scale 96
