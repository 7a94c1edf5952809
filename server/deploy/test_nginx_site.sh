#!/usr/bin/env bash
# Debian's nginx with the shipped site in front of the real highscore server:
# the site passes `nginx -t`, a submission as the game sends it goes through
# nginx to the server and shows on the list page (in English for a browser
# that asks for it), a forged X-Real-IP is replaced, nothing but the
# server's own addresses reaches the server, the
# limits count per IPv4 address and per IPv6 /64, a head or body that never
# ends is cut within its bound, and a request the server's idle bound after
# the previous answer is served.
# The site is changed only to listen on free local ports; nginx runs as a
# foreground process with everything in a temporary folder
# (nginx_test_config.sh writes its configuration).
#
#   server/deploy/test_nginx_site.sh SERVER_BINARY SITE_FILE
set -euo pipefail
export LC_ALL=C
server_binary=${1:?usage: test_nginx_site.sh SERVER_BINARY SITE_FILE}
site=${2:?usage: test_nginx_site.sh SERVER_BINARY SITE_FILE}
nginx=$(command -v nginx || echo /usr/sbin/nginx)
[ -x "$nginx" ] || { echo "FAIL: nginx is missing (Debian package nginx; make test installs it)"; exit 1; }

work=$(mktemp -d)
server_pid=
nginx_pid=
# Ends a process of ours that may have ended by itself already.
stop() { # PID
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
cleanup() {
  if [ -n "$nginx_pid" ]; then stop "$nginx_pid"; fi
  if [ -n "$server_pid" ]; then stop "$server_pid"; fi
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The server on a port of its own choice; one submission a minute per player,
# so a second one from the same address is turned away. Its log is made here:
# the redirection below happens in the background, maybe after the first look.
: >"$work/server.log"
"$server_binary" --listen 127.0.0.1:0 --database "sqlite:$work/highscore.sqlite" \
  --trust-proxy --rate-limit 1 --unverified show 2>"$work/server.log" &
server_pid=$!
server_port=
for _ in $(seq 100); do
  server_port=$(sed -n 's|^morvani-highscore: listening on http://127\.0\.0\.1:\([0-9]*\)$|\1|p' "$work/server.log")
  [ -n "$server_port" ] && break
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$server_port" ] || { cat "$work/server.log"; echo "FAIL: the server did not start"; exit 1; }

mkdir -p "$work/nginx"
# The key the site's limits count by, for an address given as X-Real-IP.
write_config() { # PORT
  cat >"$work/nginx/extra.conf" <<EOF
server {
    listen 127.0.0.2:$1;
    set_real_ip_from 127.0.0.0/8;
    real_ip_header X-Real-IP;
    location / { return 200 "\$morvani_client"; }
}
EOF
  bash "$(dirname "$0")/nginx_test_config.sh" "$work/nginx" "$site" "$server_port" "$1" 64
}
write_config 80
grep -q "listen 127.0.0.1:80;" "$work/nginx/site.conf" || fail "the site has no 'listen 80;' line"
grep -q "server 127.0.0.1:$server_port;" "$work/nginx/site.conf" ||
  fail "the site's upstream has no 'server 127.0.0.1:8080;' line"
"$nginx" -t -p "$work/nginx/" -c "$work/nginx/nginx.conf" -e "$work/nginx/error.log" 2>"$work/nginx/test.log" || { cat "$work/nginx/test.log"; fail "nginx -t rejects the site"; }
[ "$failures" = 0 ] || exit 1

# A free port is one that nobody answers on; another process may take it
# before nginx does, and then nginx ends saying so: another port is tried.
# Below Linux's range for outgoing connections (32768 on), whose local ports
# nobody answers on either, yet nginx cannot take them. nginx writes its pid
# file once it listens on the port; until then, a process answering there
# may be someone else's.
port_answers() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
port=
for _ in $(seq 20); do
  candidate=$((10000 + RANDOM % 22000))
  port_answers "$candidate" && continue
  write_config "$candidate"
  rm -f "$work/nginx/nginx.pid"
  : >"$work/nginx/error.log"
  "$nginx" -p "$work/nginx/" -c "$work/nginx/nginx.conf" -e "$work/nginx/error.log" 2>>"$work/nginx/start.log" &
  nginx_pid=$!
  # Generous: nginx on a busy machine, and its own five tries of a taken port.
  for _ in $(seq 600); do
    [ "$(cat "$work/nginx/nginx.pid" 2>/dev/null)" = "$nginx_pid" ] && { port=$candidate; break; }
    kill -0 "$nginx_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$port" ] && break
  if kill -0 "$nginx_pid" 2>/dev/null; then
    stop "$nginx_pid"
    ended="still not listening after 60 s"
  else
    code=0
    wait "$nginx_pid" 2>/dev/null || code=$?
    ended="ended with exit code $code"
  fi
  nginx_pid=
  grep -q "Address already in use" "$work/nginx/error.log" || break
  cat "$work/nginx/error.log" >>"$work/nginx/taken.log"
  ended="every port tried was taken"
done
if [ -z "$port" ]; then
  cat "$work/nginx/taken.log" "$work/nginx/start.log" "$work/nginx/error.log" 2>/dev/null
  echo "FAIL: nginx did not start on port $candidate: ${ended:-every port tried was taken}"
  exit 1
fi

# One exchange with nginx: REQUEST goes out as it is; the answer is read by
# its Content-Length, as the game reads it. Sets status, headers and body
# (a picture's body is read and dropped: bash keeps no NUL bytes). Generous
# time for the answer: the server may run under the sanitizers on a busy machine.
answer_seconds=30
exchange() { # REQUEST [discard]
  local line length=0
  status= headers= body=
  exec 3<>"/dev/tcp/127.0.0.1/$port"
  printf '%s' "$1" >&3
  IFS= read -r -t "$answer_seconds" line <&3 ||
    { status="no answer within $answer_seconds s"; exec 3>&-; return 0; }
  status=$(echo "${line%$'\r'}" | cut -d' ' -f2)
  while IFS= read -r -t "$answer_seconds" line <&3; do
    line=${line%$'\r'}
    [ -z "$line" ] && break
    headers+="$line"$'\n'
    case "${line,,}" in content-length:*) length=${line#*: } ;; esac
  done
  if [ "$length" -gt 0 ]; then
    if [ -n "${2:-}" ]; then head -c "$length" <&3 >/dev/null; else IFS= read -r -t "$answer_seconds" -N "$length" body <&3; fi
  fi
  exec 3>&-
}
# The submission exactly as the game sends it, with an optional extra header.
submit() { # BODY [HEADER_LINE]
  local extra=${2:+$2$'\r\n'}
  exchange "POST /highscore/add_score.php HTTP/1.0"$'\r\n'"Connection: keep-alive"$'\r\n'"Content-Type: application/x-www-form-urlencoded"$'\r\n'"Content-Length: ${#1}"$'\r\n'"Host: localhost:$port"$'\r\n'"Accept: text/html, */*"$'\r\n'"Accept-Encoding: identity"$'\r\n'"User-Agent: Mozilla/3.0 (compatible; Indy Library)"$'\r\n'"$extra"$'\r\n'"$1"
}
get() { exchange "GET $1 HTTP/1.1"$'\r\n'"Host: localhost"$'\r\n'"Connection: close"$'\r\n\r\n' "${2:-}"; }
served_by_server() { grep -qF " $1 " "$work/server.log"; }

submit 'stufe=highscore_2&name=Die%20Zw%F6lf&gemeinde=Nord%20%26%20S%FCd&score=4711'
[ "$status" = 200 ] || fail "the submission through nginx answered '$status', not 200"
get '/html/highscore.php?s=2'
[ "$status" = 200 ] || fail "the list page through nginx answered '$status', not 200"
for text in 'Die Zwölf' 'Nord &amp; Süd' '4.711'; do
  grep -qF "$text" <<<"$body" || fail "the list page lacks '$text'"
done

# A browser set to English gets the page in English through nginx, told so.
exchange "GET /html/highscore.php?s=2 HTTP/1.1"$'\r\n'"Host: localhost"$'\r\n'"Accept-Language: en-GB,en;q=0.9,de;q=0.5"$'\r\n'"Connection: close"$'\r\n\r\n'
[ "$status" = 200 ] || fail "the English list page through nginx answered '$status', not 200"
grep -qF '<html lang="en">' <<<"$body" || fail "the list page for an English browser is not in English"
grep -qF '4,711' <<<"$body" || fail "the English list page lacks '4,711'"
grep -qix 'vary: accept-language' <<<"$headers" || fail "the list page through nginx lacks 'Vary: Accept-Language'"

# The server sees nginx's address for every player; this one claims another.
submit 'stufe=highscore_2&name=Zweiter&gemeinde=Anderswo&score=815' 'X-Real-IP: 203.0.113.7'
[ "$status" = 429 ] || fail "a second submission with a forged X-Real-IP answered '$status', not 429"
get '/html/highscore.php?s=2'
grep -qF 'Zweiter' <<<"$body" && fail "the turned-away submission is on the list"

get '/healthz'
[ "$status" = 200 ] || fail "/healthz through nginx answered '$status', not 200"
for level in 1 2 3 4; do
  get "/html/logo_$level.png" discard
  [ "$status" = 200 ] || fail "/html/logo_$level.png through nginx answered '$status', not 200"
  grep -qix 'content-type: image/png' <<<"$headers" || fail "/html/logo_$level.png is not image/png"
done

# Refused by nginx itself: never seen by the server.
big=$(head -c 5000 /dev/zero | tr '\0' 'x')
submit "stufe=highscore_1&name=$big&gemeinde=x&score=1"
[ "$status" = 413 ] || fail "a 5000-byte body answered '$status', not 413"
grep -qF "add_score.php 413" "$work/server.log" && fail "nginx passed the 5000-byte body on to the server"
# A game's record reaches the server (which counts it against the same
# limit); one longer than the server takes does not.
record() { # BODY
  exchange "POST /highscore/add_record.php HTTP/1.0"$'\r\n'"Content-Type: application/x-www-form-urlencoded"$'\r\n'"Content-Length: ${#1}"$'\r\n'"Host: localhost:$port"$'\r\n\r\n'"$1"
}
record "beleg=0123456789abcdef0123456789abcdef&verlauf=AQIL"
[ "$status" = 429 ] || fail "a record through nginx answered '$status', not the server's 429"
served_by_server /highscore/add_record.php || fail "nginx did not pass a record on to the server"
record "beleg=0123456789abcdef0123456789abcdef&verlauf=$(head -c 270000 /dev/zero | tr '\0' 'A')"
[ "$status" = 413 ] || fail "a record of 270000 bytes answered '$status', not 413"
grep -qF "add_record.php 413" "$work/server.log" && fail "nginx passed the long record on to the server"
# The metrics are the operators' own: never passed on from outside.
for path in /highscore/ /html/ /html/other.php /html/logo_5.png /html/logo_1.png.bak /index.html /healthz/x \
  /metrics /metrics/ '/metrics?x=1'; do
  get "$path"
  [ "$status" = 404 ] || fail "$path answered '$status', not 404"
  served_by_server "$path" && fail "nginx passed $path on to the server"
done
# Compressed bodies: refused before anything is read or passed on.
for encoding in gzip br; do
  submit 'stufe=highscore_1&name=Gepackt&gemeinde=x&score=1' "Content-Encoding: $encoding"
  [ "$status" = 415 ] || fail "a body with Content-Encoding: $encoding answered '$status', not 415"
done
grep -qF "add_score.php 415" "$work/server.log" && fail "nginx passed a compressed body on to the server"
get '/html/highscore.php?s=1'
grep -qF 'Gepackt' <<<"$body" && fail "a compressed submission is on the list"
# Ranges: the whole page, from nginx and from the server behind it.
get '/html/highscore.php?s=2'
whole=$body
for range in 'bytes=0-9' 'bytes=0-0,2-2,4-4,6-6'; do
  exchange "GET /html/highscore.php?s=2 HTTP/1.1"$'\r\n'"Host: localhost"$'\r\n'"Range: $range"$'\r\n'"Connection: close"$'\r\n\r\n'
  [ "$status" = 200 ] || fail "the list page with Range: $range answered '$status', not 200"
  [ "$body" = "$whole" ] || fail "the list page with Range: $range is not the whole page"
  grep -qi '^content-range:' <<<"$headers" && fail "the list page with Range: $range has a Content-Range"
done

# The limits count per IPv4 address and per IPv6 /64.
key_of() { # ADDRESS
  exec 3<>"/dev/tcp/127.0.0.2/$port"
  printf 'GET / HTTP/1.0\r\nX-Real-IP: %s\r\n\r\n' "$1" >&3
  key=$(timeout 10 cat <&3 | sed -n '$p')
  exec 3>&-
}
while read -r address expected; do
  key_of "$address"
  [ "$key" = "$expected" ] || fail "the limits count $address as '$key', not '$expected'"
done <<'KEYS'
203.0.113.7 203.0.113.7
2001:db8:1:2:3:4:5:6 2001:db8:1:2
2001:db8:1:2::9 2001:db8:1:2
2001:db8:1:2:ffff::1 2001:db8:1:2
2001:db8:1::5 2001:db8:1:0
2001:db8::7 2001:db8:0:0
2001:db8:0:0:1:: 2001:db8:0:0
2001::1:2:3:4:5 2001:0:0:1
2001:0:0:1::5 2001:0:0:1
2001::9 2001:0:0:0
::1:2:3:4:5:6 0:0:1:2
0:0:1:2::6 0:0:1:2
::7:1:2:3:4 0:0:0:7
::1 0:0:0:0
KEYS

# Bounds in all, not per read. A head that never ends: closed by nginx within
# its 5 s. A body that never comes: the server's deadline, 5 s after the
# head, ends it through nginx. Generous margins: a busy machine.
silent_for() { # REQUEST_START: seconds until the connection ended, or "never"
  local started=$SECONDS
  exec 3<>"/dev/tcp/127.0.0.1/$port"
  printf '%s' "$1" >&3
  if timeout 20 cat <&3 >"$work/cut.out"; then ended=$((SECONDS - started)); else ended=never; fi
  exec 3>&-
}
silent_for "GET /healthz HTTP/1.1"$'\r\n'"Host: loc"
[ "$ended" != never ] && [ "$ended" -le 9 ] || fail "a head that never ended was held ${ended} s"
silent_for "POST /highscore/add_score.php HTTP/1.1"$'\r\n'"Host: localhost"$'\r\n'"Content-Length: 60"$'\r\n'"X-Real-IP: 198.51.100.9"$'\r\n\r\n'"stufe="
[ "$ended" != never ] && [ "$ended" -le 12 ] || fail "a body that never ended was held ${ended} s"

# A request on a connection nginx kept to the server, the server's idle
# bound after the previous answer: answered.
get '/html/highscore.php?s=3' discard
[ "$status" = 200 ] || fail "the list page answered '$status', not 200"
sleep 5
get '/html/highscore.php?s=3' discard
[ "$status" = 200 ] || fail "the list page 5 s after the previous answer answered '$status', not 200"

# The list as JSON for other pages, with the header that lets them read it.
get '/html/highscore.php?s=1&format=json'
[ "$status" = 200 ] || fail "the JSON list through nginx answered '$status', not 200"
grep -qix 'access-control-allow-origin: \*' <<<"$headers" || fail "the JSON list lacks its CORS header"
grep -qF '"entries":[' <<<"$body" || fail "the JSON list through nginx has no entries"

exchange "GET /highscore/add_score.php HTTP/1.1"$'\r\n'"Host: localhost"$'\r\n'"Connection: close"$'\r\n\r\n'
[ "$status" = 403 ] || fail "GET on the submission address answered '$status', not 403"

if [ "$failures" != 0 ]; then
  echo "--- server log"; cat "$work/server.log"
  echo "--- nginx error log"; cat "$work/nginx/error.log"
  exit 1
fi
echo "nginx site: all checks passed"
