# Sourced by the scripts that play the real program under X: a private X
# server, the program's process, and the helpers to wait for its windows.
# Everything started here ends when the script exits. The sourcing script
# defines fail MESSAGE (report and exit 1), most with fail_showing below.

work=$(mktemp -d)
xvfb_pid= game_pid=
# The program lists each window's controls on stderr when it shows the window
# (app/ControlReport.h); the scripts find what they click there. Its output
# must go to $work/game.log.
export MORVANI_REPORT_CONTROLS=1

cleanup() {
  set +e
  if [ -n "$game_pid" ]; then kill "$game_pid" 2>/dev/null; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; fi
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Exits 77 (skipped) when one of the given tools is missing.
require_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing"; exit 77; }
  done
}

# Reports a failure in the current $step: MESSAGE, the screen at that moment
# saved as SHOT (once the X server runs), what the program wrote; exit 1.
fail_showing() {
  local shot=$1
  shift
  echo "FAIL in step '$step': $*"
  if [ -n "${DISPLAY:-}" ] && import -window root "$shot" 2>/dev/null; then
    echo "screen at the failure: $shot"
  fi
  session_output
  exit 1
}

# Starts Xvfb on a free display and exports DISPLAY and a runtime folder.
# Without -noreset the X server resets whenever its last client leaves (the
# check below, a program that ended) and refuses whoever connects meanwhile.
start_x_server() {
  mkdir -m 700 "$work/runtime"
  export XDG_RUNTIME_DIR="$work/runtime"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || fail "Xvfb did not start within 30 s"
  export DISPLAY=":$(head -n 1 "$work/display")"
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  xdpyinfo >/dev/null 2>&1 || fail "Xvfb on $DISPLAY does not answer"
}

# What the program and the X server wrote, for a failure message.
session_output() {
  if [ -s "$work/game.log" ]; then
    echo "--- program output:"
    cat "$work/game.log"
  else
    echo "--- the program wrote nothing"
  fi
  if [ -s "$work/xvfb.log" ]; then
    echo "--- X server output:"
    cat "$work/xvfb.log"
  fi
}

game_alive() { kill -0 "$game_pid" 2>/dev/null; }

# How a process ended, from the exit status that wait gave.
exit_description() {
  if [ "$1" -gt 128 ]; then
    echo "killed by signal $(kill -l "$1" 2>/dev/null || echo $(($1 - 128)))"
  else
    echo "exit code $1"
  fi
}

# Waits up to SECONDS for the program to end and collects it (in this shell:
# wait needs it); its exit status into the variable VAR.
wait_game_exit() { # VAR SECONDS
  local deadline=$((SECONDS + $2)) exit_status=0
  while game_alive && [ $SECONDS -le $deadline ]; do sleep 0.1; done
  game_alive && fail "the program still runs after $2 s"
  wait "$game_pid" || exit_status=$?
  game_pid=
  printf -v "$1" %s "$exit_status"
}

# The program, already ended, collected; how it ended into the variable VAR.
game_end() {
  local ended_status
  wait_game_exit ended_status 0
  printf -v "$1" %s "$(exit_description "$ended_status")"
}

# Waits up to SECONDS for a visible window whose name matches REGEX and puts
# its id into the variable VAR (not printed: fail must run in this shell).
wait_window() {
  local var=$1 regex=$2 seconds=$3 wid ended deadline=$((SECONDS + $3))
  while [ $SECONDS -le $deadline ]; do
    if ! game_alive; then
      game_end ended
      fail "the program ended ($ended) while waiting for the window '$regex'"
    fi
    wid=$(xdotool search --onlyvisible --name "$regex" 2>/dev/null | head -n 1) || true
    if [ -n "$wid" ]; then printf -v "$var" %s "$wid"; return; fi
    sleep 0.2
  done
  fail "no visible window named '$regex' after $seconds s"
}

# Waits up to SECONDS for the window to have the keyboard: a key pressed
# before the program has taken the focus on a busy machine would go astray.
wait_focus() { # WINDOW SECONDS
  local deadline=$((SECONDS + $2))
  while [ "$(xdotool getwindowfocus 2>/dev/null)" != "$1" ]; do
    [ $SECONDS -le $deadline ] || fail "window $1 did not get the keyboard within $2 s"
    sleep 0.1
  done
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

# The screen rectangle "x y w h" of the control NAME as the window whose title
# matches REGEX last reported it, into the variable VAR; fails naming the
# control when the window has none of that name.
control_rect() { # VAR REGEX NAME
  local found='' _
  # The report of a window's controls can reach the log a little after the
  # window reaches the screen (a busy machine, Wine's console pipe): wait
  # for it up to 10 s.
  for _ in $(seq 50); do
    # A Windows program under Wine ends its lines with a carriage return.
    found=$(regex=$2 name=$3 awk -F '\t' '{ sub(/\r$/, "") } $1 == "control" && $2 ~ ENVIRON["regex"] &&
      $3 == ENVIRON["name"] { rect = $4 } END { print rect }' "$work/game.log")
    [ -n "$found" ] && break
    sleep 0.2
  done
  [ -n "$found" ] || fail "the window '$2' has no control named '$3'"
  printf -v "$1" %s "$found"
}

# The pointer to the middle of a control (window title REGEX, control NAME).
point_at_control() { # REGEX NAME
  local rect x y w h
  control_rect rect "$1" "$2"
  read -r x y w h <<<"$rect"
  xdotool mousemove $((x + w / 2)) $((y + h / 2))
  sleep 0.2
}

# Left click in the middle of a control (window title REGEX, control NAME).
click_control() { # REGEX NAME
  point_at_control "$@"
  xdotool click 1
  sleep 0.2
}

# Web pages the program opens go to an xdg-open stand-in first on PATH (Wine
# hands them to xdg-open too), which records each address as a line of
# $work/browser.log instead of starting a browser.
record_opened_pages() {
  mkdir "$work/bin"
  printf '#!/bin/sh\necho "$*" >>"%s"\n' "$work/browser.log" >"$work/bin/xdg-open"
  chmod +x "$work/bin/xdg-open"
  touch "$work/browser.log"
  export PATH="$work/bin:$PATH" BROWSER="$work/bin/xdg-open"
  unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID
}

# How many pixels differ between two pictures of one size.
differing_pixels() { compare -metric AE "$1" "$2" null: 2>&1 || true; }

# "Ende" on the level screen; the program must end with exit code 0.
end_with_ende() {
  local status
  click_control '^Auswahl$' Label3 # "Ende"
  wait_game_exit status 30
  [ "$status" -eq 0 ] || fail "the program ended with $(exit_description "$status")"
}
