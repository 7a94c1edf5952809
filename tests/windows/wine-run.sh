#!/bin/sh
# Runs a cross-built Windows program under Wine on the desktop that
# wine-session.sh made; the windows preset's tests start through this.
if [ -z "${WINEPREFIX:-}" ] || [ -z "${DISPLAY:-}" ]; then
  echo "FAIL: no Wine desktop; run the tests through tests/windows/wine-session.sh (make test-windows)"
  exit 1
fi
exec wine "$@"
