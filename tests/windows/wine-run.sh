#!/bin/sh
# Runs a cross-built Qt Test program under Wine on the desktop that
# wine-session.sh made; the windows preset's tests start through this. Its
# report goes to a file and then to stdout: without a console, a Windows
# program's stdout goes nowhere under Wine.
if [ -z "${WINEPREFIX:-}" ] || [ -z "${DISPLAY:-}" ]; then
  echo "FAIL: no Wine desktop; run the tests through tests/windows/wine-session.sh (make test-windows)"
  exit 1
fi
report=$(mktemp)
status=0
wine "$@" -o "$report,txt" || status=$?
tr -d '\r' <"$report"
rm -f "$report"
exit $status
