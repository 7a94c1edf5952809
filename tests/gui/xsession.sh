# Sourced by the scripts that play the real program under X: a private X
# server, the program's process, and the helpers to wait for its windows.
# Everything started here ends when the script exits. The sourcing script
# defines fail MESSAGE (report and exit 1).

work=$(mktemp -d)
xvfb_pid= game_pid=

cleanup() {
  set +e
  if [ -n "$game_pid" ]; then kill "$game_pid" 2>/dev/null; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; fi
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Starts Xvfb on a free display and exports DISPLAY and a runtime folder.
start_x_server() {
  mkdir -m 700 "$work/runtime"
  export XDG_RUNTIME_DIR="$work/runtime"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || { cat "$work/xvfb.log"; fail "Xvfb did not start"; }
  export DISPLAY=":$(head -n 1 "$work/display")"
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  xdpyinfo >/dev/null 2>&1 || fail "Xvfb on $DISPLAY does not answer"
}

game_alive() { kill -0 "$game_pid" 2>/dev/null; }

# Waits up to SECONDS for a visible window whose name matches REGEX and puts
# its id into the variable VAR (not printed: fail must run in this shell).
wait_window() {
  local var=$1 regex=$2 seconds=$3 wid deadline=$((SECONDS + $3))
  while [ $SECONDS -le $deadline ]; do
    game_alive || fail "the program ended while waiting for the window '$regex'"
    wid=$(xdotool search --onlyvisible --name "$regex" 2>/dev/null | head -n 1) || true
    if [ -n "$wid" ]; then printf -v "$var" %s "$wid"; return; fi
    sleep 0.2
  done
  fail "no visible window named '$regex' after $seconds s"
}

window_visible() { [ -n "$(xdotool search --onlyvisible --name "$1" 2>/dev/null)" ]; }

# Client origin and size of a window; with no window manager there is no frame.
geometry() {
  local WINDOW X Y WIDTH HEIGHT SCREEN
  eval "$(xdotool getwindowgeometry --shell "$1")"
  echo "$X $Y $WIDTH $HEIGHT"
}

# The pointer to client coordinates X Y of a window.
point_at() {
  local x y _
  read -r x y _ < <(geometry "$1")
  xdotool mousemove $((x + $2)) $((y + $3))
  sleep 0.2
}

# Left click at client coordinates of a window, the pointer moved there first.
click() {
  point_at "$@"
  xdotool click 1
  sleep 0.2
}
