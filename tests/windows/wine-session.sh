#!/usr/bin/env bash
# A Windows desktop of the tests' own: a private X server (Xvfb) and Wine
# with a fresh WINEPREFIX in a temporary folder, both ended and removed when
# COMMAND ends; COMMAND's exit status is the script's.
#
#   tests/windows/wine-session.sh COMMAND [ARG...]
#
# Inside, DISPLAY and WINEPREFIX point at that desktop; wine-run.sh (the
# windows preset's test launcher) runs a program there. Needs root (or sudo)
# for the session's own network namespace.
set -euo pipefail

# The session has a network of its own with just a loopback: the game's
# highscore server address is built into the program (http://localhost:8080
# by default), and there its port is free whatever else runs on this machine.
if [ -z "${MORVANI_WINE_SESSION_NETWORK:-}" ]; then
  sudo=
  [ "$(id -u)" = 0 ] || sudo=sudo
  exec $sudo unshare --net env MORVANI_WINE_SESSION_NETWORK=own bash "$0" "$@"
fi
ip link set lo up

fail() {
  echo "FAIL: $*"
  session_output
  exit 1
}

source "$(dirname "${BASH_SOURCE[0]}")/../gui/xsession.sh"
end_x_session() {
  set +e
  if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then wineserver -k 2>/dev/null; fi
  cleanup
}
trap end_x_session EXIT

start_x_server
export WINEPREFIX="$work/wineprefix" WINEDEBUG=-all WINEARCH=win64
# No .NET or HTML engine: Wine would offer to download them. No menu builder:
# it would copy every Start-menu entry and file type of the prefix into the
# host's menus (~/.local/share/applications and others), outside the session.
# It is off for every process of this environment and, after wineboot, in
# the prefix's own settings; should one start all the same, the desktop
# folders it writes to are the session's own.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export XDG_DATA_HOME="$work/xdg-data" XDG_CONFIG_HOME="$work/xdg-config"
wine wineboot --init >"$work/game.log" 2>&1 || fail "wineboot could not make the prefix"
wine reg add 'HKCU\Software\Wine\DllOverrides' /v winemenubuilder.exe /d '' /f >>"$work/game.log" 2>&1 ||
  fail "the menu builder could not be turned off"
# There is no window manager: Wine places, frames and activates the windows
# itself, as Windows does, instead of waiting for one.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >>"$work/game.log" 2>&1 ||
  fail "the X11 driver's settings could not be written"
wineserver -w
"$@"
