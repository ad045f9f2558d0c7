#!/usr/bin/env bash
# A display that is alive, only slow to answer as the program starts, is waited for: another
# client holding a server grab for 10 seconds (as a window manager moving a window, or a
# screenshot tool's region picker, does), and a link whose first answer takes 6 seconds (a proxy
# that holds back the server's first answer on every connection). The window must come up as
# usual, restored (the first start's record written), and a close must end it with status 0.
#
#   slow_display.sh PROGRAM XDRIVE PROXY CASE      CASE: grab or slow-link
set -uo pipefail

program=$(realpath "$1") xdrive=$(realpath "$2") proxy=$(realpath "$3") case=$4
title="Tolvane v1.95"
# shellcheck source=xvfb_session.sh
. "$(dirname "$0")/xvfb_session.sh"
helper_pid=""
trap '[ -n "$helper_pid" ] && kill "$helper_pid" 2>/dev/null; cleanup' EXIT

fail() {
  echo "FAIL (slow display, $case): $*" >&2
  [ -s "$work/app.log" ] && sed 's/^/  program: /' "$work/app.log" >&2
  exit 1
}

# Waits as long as only a hang would take for a line in a helper's output.
first_line() {
  for _ in $(seq 600); do
    [ -s "$1" ] && { head -n1 "$1"; return 0; }
    sleep 0.1
  done
  return 1
}

start_display
program_display=$DISPLAY
case $case in
  grab)
    "$xdrive" grab 10000 >"$work/helper.out" &
    helper_pid=$!
    [ "$(first_line "$work/helper.out")" = grabbed ] || fail "the grab was not taken"
    ;;
  slow-link)
    "$proxy" "$DISPLAY" 6000 >"$work/helper.out" &
    helper_pid=$!
    program_display=$(first_line "$work/helper.out") || fail "the proxy did not start"
    ;;
  *) fail "unknown case" ;;
esac

mkdir "$work/run"
(cd "$work/run" && DISPLAY=$program_display QT_QPA_PLATFORM=xcb exec "$program") >"$work/app.log" 2>&1 &
app_pid=$!
# The driver connects once the grab is over (an X server may drop a connection made during a
# grab, and the driver's is not the one under test); the proxy it does not use.
[ "$case" = grab ] && wait "$helper_pid"
window=$("$xdrive" find "$title" 60000) || {
  kill -0 "$app_pid" 2>/dev/null || fail "the program ended instead of waiting for its display"
  fail "no window titled '$title'"
}
for _ in $(seq 1200); do
  [ -f "$work/run/Tolvane.ini" ] && break
  sleep 0.05
done
"$xdrive" ping "$window" 60000 || fail "the program did not answer a ping"
[ "$(stat -c %s "$work/run/Tolvane.ini" 2>/dev/null)" = 64 ] || fail "the first start wrote no record"
"$xdrive" close "$window"
expect_exit_zero
grep -q 'no display could be opened' "$work/app.log" && fail "the no-display line was written"
echo "ok (slow display, $case: the window came up and the close ended it)"
