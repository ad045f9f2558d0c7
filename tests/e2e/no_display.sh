#!/usr/bin/env bash
# Starts the real program where it cannot open a window: with no DISPLAY, and with a DISPLAY that
# no server answers. It must say so in one line on standard error and end with status 1, leaving
# nothing in its working directory, not even a core file (core dumps are enabled for the run).
#
#   no_display.sh PROGRAM
set -uo pipefail

program=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL (no display, $case): $*" >&2
  sed 's/^/  stderr: /' "$work/err" >&2
  exit 1
}

# The display name of a server that does not exist: a free display number.
unreachable=99999
while [ -e "/tmp/.X11-unix/X$unreachable" ]; do unreachable=$((unreachable - 1)); done

for case in unset unreachable; do
  rm -rf "$work/run" && mkdir "$work/run"
  if [ "$case" = unset ]; then
    display=() expected="DISPLAY is not set"
  else
    display=("DISPLAY=:$unreachable") expected="DISPLAY=:$unreachable"
  fi
  (
    cd "$work/run" || exit 99
    ulimit -c unlimited 2>/dev/null
    exec env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "${display[@]}" "$program"
  ) >"$work/out" 2>"$work/err"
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
