#!/usr/bin/env bash
# Minimising pauses the game, with the real program under a real window
# manager in a private X server: the field stands still and shows the pause
# notice when the window comes back, and the blank lets the game go on.
#
#   tests/gui/real_pause.sh PROGRAM [OUT_DIR]     (OUT_DIR: PROGRAM's folder)
#
# Needs Xvfb, xdotool, xdpyinfo, ImageMagick and openbox (Debian: xvfb xdotool
# x11-utils imagemagick openbox); exits 77 (skipped) without them.
set -euo pipefail

program=$(realpath "${1:?usage: real_pause.sh PROGRAM [OUT_DIR]}")
out=$(realpath "${2:-$(dirname "$program")}")
[ -x "$program" ] || { echo "FAIL: $program is not an executable"; exit 1; }

export LC_ALL=C.UTF-8
# The game in German, as the names this script looks for are (LC_ALL=C.UTF-8
# alone would make it English).
export MORVANI_LANGUAGE=de
source "$(dirname "${BASH_SOURCE[0]}")/xsession.sh"
require_tools Xvfb xdotool xdpyinfo import convert compare openbox
step=start
wm_pid=
trap 'if [ -n "$wm_pid" ]; then kill "$wm_pid" 2>/dev/null; fi; cleanup' EXIT

fail() { fail_showing "$out/pause-failed.png" "$@"; }

# The play field of the main window, as it shows now, into a file.
field() {
  import -window "$main" "$work/window.png"
  convert "$work/window.png" -crop 792x461+0+0 +repage "$1"
}
# Pixels of pure white in a strip across the middle of the field, within the
# pause notice's white box above its lettering: all 1200 of them while it shows.
notice_pixels() {
  convert "$1" -crop 300x4+246+212 +repage -fill black +opaque white -fill white -opaque white \
    -format '%[fx:round(mean*w*h)]' info:
}
window_mapped() { xwininfo -id "$1" | grep -q 'Map State: IsViewable'; }

step="X server"
start_x_server

step="a level chosen"
QT_QPA_PLATFORM=xcb "$program" >"$work/game.log" 2>&1 &
game_pid=$!
wait_window level '^Auswahl$' 30
sleep 0.5
click "$level" 77 117
wait_window main '^Das Morvanispiel für Einsteiger$' 30

step="window manager"
# Started with the game already running, so the clicks above needed no frame.
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || fail "openbox did not start"
sleep 1

step="running"
field "$work/run-a.png"
sleep 1
field "$work/run-b.png"
changed=$(differing_pixels "$work/run-a.png" "$work/run-b.png")
[[ "$changed" =~ ^[0-9]+$ ]] || fail "compare failed: $changed"
[ "$changed" -gt 100 ] || fail "the play field did not change within a second ($changed pixels)"
[ "$(notice_pixels "$work/run-b.png")" -lt 1100 ] || fail "a pause notice shows while the game runs"

step="minimised"
xdotool windowminimize "$main"
for _ in $(seq 100); do window_mapped "$main" || break; sleep 0.1; done
window_mapped "$main" && fail "the main window was not minimised within 10 s"
sleep 1

step="back, still paused"
xdotool windowactivate "$main" 2>/dev/null || xdotool windowmap "$main"
for _ in $(seq 100); do window_mapped "$main" && break; sleep 0.1; done
window_mapped "$main" || fail "the main window did not come back within 10 s"
sleep 1
field "$work/paused-a.png"
sleep 1
field "$work/paused-b.png"
import -window root "$out/pause-notice.png"
changed=$(differing_pixels "$work/paused-a.png" "$work/paused-b.png")
[ "$changed" = 0 ] || fail "the field moved on after the window came back ($changed pixels)"
white=$(notice_pixels "$work/paused-b.png")
[ "$white" -ge 1100 ] || fail "no pause notice in the middle of the field ($white white pixels)"
echo "paused after minimising: the field stands still, the notice shows ($white white pixels)"

step="the blank goes on"
wait_focus "$main" 10
xdotool key space
sleep 1
field "$work/on-a.png"
sleep 1
field "$work/on-b.png"
changed=$(differing_pixels "$work/on-a.png" "$work/on-b.png")
[ "$changed" -gt 100 ] || fail "the blank did not resume the game ($changed pixels changed)"
[ "$(notice_pixels "$work/on-b.png")" -lt 1100 ] || fail "the pause notice stayed after the blank"

game_alive || fail "the program ended"
echo "real pause: all steps passed; the notice in $out/pause-notice.png"
