#!/usr/bin/env bash
# The shipped systemd units as systemd reads them: no unknown or misspelt
# setting (`systemd-analyze verify`), and the hardening of each service still
# rated "OK" or better (`systemd-analyze security`, exposure at most 2.0 of
# 10). A service is changed only to start the server from the build folder; a
# timer is verified beside the service it starts, given with it.
#
#   server/deploy/test_systemd_unit.sh SERVER_BINARY UNIT_FILE [UNIT_FILE...]
set -euo pipefail
server_binary=${1:?usage: test_systemd_unit.sh SERVER_BINARY UNIT_FILE}
[ $# -ge 2 ] || { echo "usage: test_systemd_unit.sh SERVER_BINARY UNIT_FILE [UNIT_FILE...]"; exit 2; }
shift
command -v systemd-analyze >/dev/null ||
  { echo "FAIL: systemd-analyze is missing (Debian package systemd; make test installs it)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copies=()
for unit in "$@"; do
  copy=$work/$(basename "$unit")
  case $unit in
  *.service)
    grep -q '^ExecStart=/usr/local/bin/morvani-highscore ' "$unit" ||
      { echo "FAIL: $unit does not start /usr/local/bin/morvani-highscore"; exit 1; }
    sed "s|^ExecStart=/usr/local/bin/morvani-highscore |ExecStart=$server_binary |" "$unit" >"$copy" ;;
  *) cp "$unit" "$copy" ;;
  esac
  copies+=("$copy")
done

failures=0
if ! (cd "$work" && systemd-analyze verify "${copies[@]}") >"$work/verify.log" 2>&1 ||
  [ -s "$work/verify.log" ]; then
  cat "$work/verify.log"
  echo "FAIL: systemd-analyze verify complains about the units"
  failures=$((failures + 1))
fi
for copy in "${copies[@]}"; do
  case $copy in *.service) ;; *) continue ;; esac
  name=$(basename "$copy")
  if ! systemd-analyze security --offline=yes --threshold=20 "$copy" >"$work/$name.security" 2>&1; then
    grep -F '✗' "$work/$name.security" || true
    tail -1 "$work/$name.security"
    echo "FAIL: the hardening of $name is weaker than 2.0"
    failures=$((failures + 1))
  else
    echo "$name: $(tail -1 "$work/$name.security")"
  fi
done
[ "$failures" = 0 ] || exit 1
