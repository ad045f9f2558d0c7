#!/usr/bin/env bash
# Random real input against the real program on a private Xvfb display, in a fresh working
# directory: a few thousand keys and clicks on every page, with the error boxes they raise closed
# again by random Return and Escape keys; then the window is closed as a window manager does.
# The program must keep answering, end with status 0 and leave a complete 64-byte settings file.
#
#   soak.sh PROGRAM SOAK_DRIVER [EVENTS [SECONDS]]
#
# SOAK_SEED=N replays the input of an earlier run (each run prints its seed); SOAK_RECORD=FILE
# starts the program from that settings file instead of a first start, SOAK_RECORD=random from an
# odd record made from the seed; SOAK_EVENTS and SOAK_SECONDS override the arguments, for long
# runs:
#   SOAK_EVENTS=100000 SOAK_SECONDS=3600 tests/e2e/soak.sh build/tolvane build/tests/e2e/tolvane_soak
set -uo pipefail

program=$(realpath "$1") driver=$(realpath "$2")
events=${SOAK_EVENTS:-${3:-1500}}
seconds=${SOAK_SECONDS:-${4:-120}}
seed=${SOAK_SEED:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}
title="Tolvane v1.95"
# shellcheck source=xvfb_session.sh
. "$(dirname "$0")/xvfb_session.sh"

fail() {
  echo "FAIL (soak, seed $seed; replay with SOAK_SEED=$seed): $*" >&2
  [ -s "$work/app.log" ] && tail -n 60 "$work/app.log" | sed 's/^/  program: /' >&2
  exit 1
}

start_display

mkdir -p "$work/bin" "$work/run"
case ${SOAK_RECORD:-} in
  "") ;;
  random) "$driver" make-record "$work/start.ini" "$seed" || fail "cannot write a start record" ;;
  *) cp "$SOAK_RECORD" "$work/start.ini" || fail "cannot copy $SOAK_RECORD" ;;
esac
[ -f "$work/start.ini" ] && cp "$work/start.ini" "$work/run/Tolvane.ini"

# The About page's links hand addresses to the desktop; here they reach a stand-in that only
# notes them, so that no browser starts.
printf '#!/bin/sh\necho "$*" >>"%s/opened"\n' "$work" >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"

mkdir -m 700 "$work/xdg"
(cd "$work/run" && PATH="$work/bin:$PATH" XDG_RUNTIME_DIR="$work/xdg" QT_QPA_PLATFORM=xcb \
  exec "$program") >"$work/app.log" 2>&1 &
app_pid=$!

# Until it is waited for, an ended program is a zombie, which kill -0 still finds.
ended() {
  local state
  state=$(sed 's/.*) //' "/proc/$app_pid/stat" 2>/dev/null | cut -d' ' -f1)
  [ -z "$state" ] || [ "$state" = Z ]
}

# On a first start the input starts once the first timer tick has created the settings.
for _ in $(seq 1200); do
  [ -f "$work/run/Tolvane.ini" ] && break
  ended && fail "the program ended at start"
  sleep 0.05
done
[ -f "$work/run/Tolvane.ini" ] || fail "the first start wrote no Tolvane.ini"

if ! "$driver" run "$title" "$app_pid" "$events" "$seed" "$seconds"; then
  if ended; then
    wait "$app_pid"
    status=$?
    app_pid=""
    fail "the program ended during the run with status $status"
  fi
  fail "the run failed"
fi

# The driver saw the program end after the close; only its status is left to collect.
wait "$app_pid"
status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "exit status $status"

"$driver" record "$work/run/Tolvane.ini" ${SOAK_RECORD:+"$work/start.ini"} ||
  fail "Tolvane.ini is no valid record"
leftovers=$(cd "$work/run" && ls -A | grep -vx 'Tolvane.ini')
[ -z "$leftovers" ] || fail "files left beside the settings: $leftovers"
echo "ok (soak, seed $seed)"
