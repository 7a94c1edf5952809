#!/bin/sh
# Runs a cross-built Qt Test program under Wine on the desktop that
# wine-session.sh made; the windows preset's tests start through this. Its
# report goes to a file and then to stdout: without a console, a Windows
# program's stdout goes nowhere under Wine.
if [ -z "${WINEPREFIX:-}" ] || [ -z "${DISPLAY:-}" ]; then
  echo "FAIL: no Wine desktop; run the tests through tests/windows/wine-session.sh (make test-windows)"
  exit 1
fi
# Wine keeps every QT_* variable of the Linux side from Windows programs; the
# one the suites set for Windows (QT_SCALE_FACTOR) goes through the user's
# environment in the registry, for this program only.
key='HKCU\Environment'
if [ -n "${QT_SCALE_FACTOR:-}" ]; then
  wine reg add "$key" /v QT_SCALE_FACTOR /d "$QT_SCALE_FACTOR" /f >/dev/null 2>&1
fi
report=$(mktemp)
status=0
wine "$@" -o "$report,txt" || status=$?
tr -d '\r' <"$report"
rm -f "$report"
if [ -n "${QT_SCALE_FACTOR:-}" ]; then
  wine reg delete "$key" /v QT_SCALE_FACTOR /f >/dev/null 2>&1
fi
exit $status
