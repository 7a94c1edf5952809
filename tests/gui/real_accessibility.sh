#!/usr/bin/env bash
# What a screen reader finds of the real program: the accessibility tree
# read over AT-SPI (Debian's at-spi2-core on a private D-Bus session, the
# program under Xvfb with Qt's AT-SPI bridge always on), screen by screen,
# by tests/gui/accessibility_tree.py, which also plays a game to its goal for
# the success screen. Never skipped: a missing tool fails.
#
#   tests/gui/real_accessibility.sh PROGRAM [OUT_DIR]   (OUT_DIR: PROGRAM's folder)
set -euo pipefail

program=$(realpath "${1:?usage: real_accessibility.sh PROGRAM [OUT_DIR]}")
out=$(realpath "${2:-$(dirname "$program")}")
here=$(dirname "$(realpath "${BASH_SOURCE[0]}")")
[ -x "$program" ] || { echo "FAIL: $program is not an executable"; exit 1; }

# A session bus of this test's own, ended with it.
if [ -z "${MORVANI_PRIVATE_BUS:-}" ]; then
  command -v dbus-run-session >/dev/null || { echo "FAIL: dbus-run-session is missing"; exit 1; }
  exec env MORVANI_PRIVATE_BUS=1 dbus-run-session -- bash "${BASH_SOURCE[0]}" "$@"
fi

export LC_ALL=C.UTF-8
# The game in German, as the names this script looks for are (LC_ALL=C.UTF-8
# alone would make it English).
export MORVANI_LANGUAGE=de
source "$here/xsession.sh"
step=start
fail() { fail_showing "$out/accessibility-failed.png" "$@"; }
for tool in Xvfb xdotool xdpyinfo import /usr/libexec/at-spi-bus-launcher /usr/bin/python3; do
  command -v "$tool" >/dev/null || fail "$tool is missing"
done
# Debian's own Python, which has the AT-SPI bindings.
/usr/bin/python3 -c 'import pyatspi' || fail "python3-pyatspi is missing"

bus_pid=
trap 'if [ -n "$bus_pid" ]; then kill "$bus_pid" 2>/dev/null; fi; cleanup' EXIT
record_opened_pages

step="X server"
start_x_server

step="accessibility bus"
/usr/libexec/at-spi-bus-launcher --launch-immediately 2>"$work/bus.log" &
bus_pid=$!

step="listeners"
# The script's listeners first, then the program, which asks for them as it
# starts.
/usr/bin/python3 "$here/accessibility_tree.py" "$(basename "$program")" "$work/listening" &
tree_pid=$!
for _ in $(seq 300); do
  [ -e "$work/listening" ] || ! kill -0 "$tree_pid" 2>/dev/null && break
  sleep 0.1
done
[ -e "$work/listening" ] || fail "the tree check registered no listeners within 30 s"

step="screens"
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb "$program" >"$work/game.log" 2>&1 &
game_pid=$!
wait "$tree_pid" || fail "the tree check failed"

step="Ende"
wait_game_exit status 30
[ "$status" -eq 0 ] || fail "the program ended with $(exit_description "$status")"
