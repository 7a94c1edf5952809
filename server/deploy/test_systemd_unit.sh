#!/usr/bin/env bash
# The shipped systemd unit as systemd reads it: no unknown or misspelt
# setting (`systemd-analyze verify`), and its hardening still rated "OK" or
# better (`systemd-analyze security`, exposure at most 2.0 of 10). The unit is
# changed only to start the server from the build folder.
#
#   server/deploy/test_systemd_unit.sh SERVER_BINARY UNIT_FILE
set -euo pipefail
server_binary=${1:?usage: test_systemd_unit.sh SERVER_BINARY UNIT_FILE}
unit=${2:?usage: test_systemd_unit.sh SERVER_BINARY UNIT_FILE}
command -v systemd-analyze >/dev/null ||
  { echo "FAIL: systemd-analyze is missing (Debian package systemd; make test installs it)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copy=$work/$(basename "$unit")
grep -q '^ExecStart=/usr/local/bin/morvani-highscore ' "$unit" ||
  { echo "FAIL: the unit does not start /usr/local/bin/morvani-highscore"; exit 1; }
sed "s|^ExecStart=/usr/local/bin/morvani-highscore |ExecStart=$server_binary |" "$unit" >"$copy"

failures=0
if ! systemd-analyze verify "$copy" >"$work/verify.log" 2>&1 || [ -s "$work/verify.log" ]; then
  cat "$work/verify.log"
  echo "FAIL: systemd-analyze verify complains about the unit"
  failures=$((failures + 1))
fi
if ! systemd-analyze security --offline=yes --threshold=20 "$copy" >"$work/security.log" 2>&1; then
  grep -F '✗' "$work/security.log" || true
  tail -1 "$work/security.log"
  echo "FAIL: the unit's hardening is weaker than 2.0"
  failures=$((failures + 1))
fi
[ "$failures" = 0 ] || exit 1
echo "systemd unit: $(tail -1 "$work/security.log")"
