#!/usr/bin/env bash
# Starts the real program where it cannot open a window: with no display at all, with a DISPLAY
# that no server answers, with a WAYLAND_DISPLAY that names no compositor, and with an X server
# that takes the connection and never answers (a stopped Xvfb). Each time it must say so in one
# line on standard error, naming what was tried (X11 and Wayland) and why each failed, and end with
# status 1 by itself, leaving nothing in its working directory, not even a core file (core dumps
# are enabled for the run).
#
#   no_display.sh PROGRAM
set -uo pipefail

program=$(realpath "$1")
work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill -CONT "$xvfb_pid" 2>/dev/null && kill "$xvfb_pid" 2>/dev/null &&
    wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL (no display, $case): $*" >&2
  sed 's/^/  stderr: /' "$work/err" >&2
  exit 1
}

# The display name of a server that does not exist: a free display number.
unreachable=99999
while [ -e "/tmp/.X11-unix/X$unreachable" ]; do unreachable=$((unreachable - 1)); done
mkdir -m 700 "$work/runtime"

# A server that takes connections into its backlog and answers none.
Xvfb -displayfd 3 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 600); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
silent=":$(tr -d '\n' <"$work/display")"
kill -STOP "$xvfb_pid"

nowayland="Wayland: WAYLAND_DISPLAY is not set"
for case in unset unreachable no-compositor silent; do
  rm -rf "$work/run" && mkdir "$work/run"
  case $case in
    unset)
      display=() expected="X11: DISPLAY is not set; $nowayland" ;;
    unreachable)
      display=("DISPLAY=:$unreachable")
      expected="X11: no X server at DISPLAY=:$unreachable; $nowayland" ;;
    no-compositor)
      display=("WAYLAND_DISPLAY=nothing-here" "XDG_RUNTIME_DIR=$work/runtime")
      expected="Wayland: no compositor at $work/runtime/nothing-here; X11: DISPLAY is not set" ;;
    silent)
      display=("DISPLAY=$silent")
      expected="X11: the X server at DISPLAY=$silent did not answer within 30 s; $nowayland" ;;
  esac
  (
    cd "$work/run" || exit 99
    ulimit -c unlimited 2>/dev/null
    exec env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_SESSION_TYPE -u QT_QPA_PLATFORM \
      "${display[@]}" "$program"
  ) >"$work/out" 2>"$work/err" &
  pid=$!
  # As long as only a hang would take.
  for _ in $(seq 600); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && { kill -KILL "$pid"; fail "the program did not end"; }
  wait "$pid"
  status=$?
  [ "$status" -eq 1 ] || fail "exit status $status, not 1"
  [ ! -s "$work/out" ] || fail "wrote to standard output: $(cat "$work/out")"
  [ "$(wc -l <"$work/err")" -eq 1 ] || fail "standard error holds $(wc -l <"$work/err") lines, not 1"
  grep -qxF "Tolvane: needs a graphical session, but no display could be opened ($expected)" \
    "$work/err" || fail "not the expected line"
  leftovers=$(ls -A "$work/run")
  [ -z "$leftovers" ] || fail "left in the working directory: $leftovers"
  echo "ok (no display, $case)"
done
