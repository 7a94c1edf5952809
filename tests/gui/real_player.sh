#!/usr/bin/env bash
# What a player trips over, with the real program in a private X server and
# real input: an incomplete installation (no image plugins) says so and ends
# with 1; the main window has the keys after a level choice even with the
# pointer elsewhere; a double click on "Ja" in the abort box chooses no level.
# Screenshots are kept in OUT_DIR (gui-player-*.png).
#
#   tests/gui/real_player.sh PROGRAM XCB_PLUGIN [OUT_DIR]   (XCB_PLUGIN: Qt's libqxcb.so)
#
# Needs Xvfb, xdotool, xdpyinfo and ImageMagick; exits 77 (skipped) without them.
set -euo pipefail

program=$(realpath "${1:?usage: real_player.sh PROGRAM XCB_PLUGIN [OUT_DIR]}")
xcb=$(realpath "${2:?usage: real_player.sh PROGRAM XCB_PLUGIN [OUT_DIR]}")
plugins=$(dirname "$(dirname "$xcb")")
out=$(realpath "${3:-$(dirname "$program")}")
for tool in Xvfb xdotool xdpyinfo import; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing"; exit 77; }
done

export LC_ALL=C.UTF-8
work=$(mktemp -d)
xvfb_pid= game_pid= step=start
rm -f "$out"/gui-player-*.png

cleanup() {
  set +e
  if [ -n "$game_pid" ]; then kill "$game_pid" 2>/dev/null; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; fi
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL in step '$step': $*"
  import -window root "$out/gui-player-failed.png" 2>/dev/null || true
  if [ -s "$work/game.log" ]; then echo "--- program output:"; cat "$work/game.log"; fi
  exit 1
}

game_alive() { kill -0 "$game_pid" 2>/dev/null; }
visible() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1; }

# Waits up to 10 s for a visible window named REGEX; its id into variable VAR.
wait_window() {
  local wid deadline=$((SECONDS + 10))
  while [ $SECONDS -le $deadline ]; do
    game_alive || fail "the program ended while waiting for the window '$2'"
    wid=$(visible "$2") || true
    if [ -n "$wid" ]; then printf -v "$1" %s "$wid"; return; fi
    sleep 0.2
  done
  fail "no visible window named '$2'"
}

# Pointer to client coordinates X Y of a window.
point_at() {
  local WINDOW X Y WIDTH HEIGHT SCREEN
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove $((X + $2)) $((Y + $3))
  sleep 0.2
}

# Waits up to 10 s for the program to end; its exit code into variable VAR.
wait_exit() {
  for _ in $(seq 100); do game_alive || break; sleep 0.1; done
  game_alive && fail "the program still runs"
  local code=0
  wait "$game_pid" || code=$?
  game_pid=
  printf -v "$1" %s "$code"
}

step="X server"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n 1 "$work/display")"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb

step="incomplete installation"
# The program folder as copied by someone who left out "imageformats".
mkdir -p "$work/copy/plugins/platforms"
cp "$program" "$work/copy/"
ln -s "$xcb" "$work/copy/plugins/platforms/"
[ -d "$plugins/xcbglintegrations" ] && ln -s "$plugins/xcbglintegrations" "$work/copy/plugins/"
printf '[Paths]\nPlugins=%s\n' "$work/copy/plugins" >"$work/copy/qt.conf"
line="Das Spiel ist unvollständig installiert: Bild 1 kann nicht gelesen werden."
QT_PLUGIN_PATH= "$work/copy/$(basename "$program")" >"$work/game.log" 2>&1 &
game_pid=$!
wait_window box '^Das Morvanispiel$'
sleep 0.5
import -window root "$out/gui-player-incomplete.png"
grep -qxF "$line" "$work/game.log" || fail "stderr lacks the line '$line'"
[ "$(xdotool search --onlyvisible --name '.' 2>/dev/null | wc -l)" -eq 1 ] ||
  fail "more than the message box is shown"
point_at "$box" 20 20
xdotool key Return
wait_exit status
[ "$status" -eq 1 ] || fail "exit code $status instead of 1"
echo "incomplete installation: the message box, the line on stderr, exit code 1"

step="keys after the level choice"
"$program" >"$work/game.log" 2>&1 &
game_pid=$!
wait_window level '^Auswahl$'
sleep 0.5
point_at "$level" 77 117 # 2005
xdotool click 1
wait_window main '^Das Morvanispiel für Einsteiger$'
xdotool mousemove 1 1 # away from every window
sleep 0.5
xdotool key Escape
wait_window box '^Bestätigung$'
import -window root "$out/gui-player-abort.png"
echo "the main window had the keys with the pointer outside it"

step="double click on Ja"
point_at "$box" 57 60 # "Ja"
xdotool click --repeat 2 --delay 100 1
wait_window level '^Auswahl$'
sleep 1
[ -n "$(visible '^Auswahl$')" ] || fail "the second click chose a level"
[ -z "$(visible '^Das Morvanispiel')" ] || fail "the main window is shown again"
import -window root "$out/gui-player-after-double-click.png"
echo "a double click on Ja left the level screen waiting"

step="Ende"
point_at "$level" 389 234
xdotool click 1
wait_exit status
[ "$status" -eq 0 ] || fail "the program ended with exit code $status"
echo "real player: all steps passed; screenshots in $out/gui-player-*.png"
