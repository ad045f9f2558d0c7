#!/usr/bin/env bash
# The real program on a Wayland session without X: a headless Weston of the test's own, no DISPLAY.
# Qt chooses Wayland from WAYLAND_DISPLAY; the window must come on screen (the compositor's
# screenshot shows a window-sized area that was not there before), a first start must write its
# record, and SIGTERM must end the program with status 0 and the record saved, nothing left
# behind.
#
#   wayland.sh PROGRAM SCREEN_CHANGE [KEEP_MODULES]
#
# KEEP_MODULES, in the sanitizer build, is preloaded into the program: Qt's Wayland plugin loads
# Mesa's driver for its EGL client integration and unloads it with the application object, and a
# leak in it must still be reported under its name when the leak check runs at exit.
set -uo pipefail

program=$(realpath "$1") screen_change=$(realpath "$2") keep_modules=${3:-}
# The scratch folder, the server's and the program's ends, and expect_exit_zero.
# shellcheck source=xvfb_session.sh
. "$(dirname "$0")/xvfb_session.sh"

fail() {
  echo "FAIL (Wayland): $*" >&2
  [ -s "$work/app.log" ] && sed 's/^/  program: /' "$work/app.log" >&2
  exit 1
}

# How many pixels below the panel (its clock moves on) differ between two screenshots.
changed_pixels() { "$screen_change" "$1" "$2" 32; }

# A screenshot of the whole output, by the compositor's own client.
screenshot() {
  local into=$1
  rm -f "$work/shots"/wayland-screenshot-*.png
  (cd "$work/shots" && weston-screenshooter >/dev/null 2>&1) || return 1
  mv "$work/shots"/wayland-screenshot-*.png "$into" 2>/dev/null
}

mkdir -m 700 "$work/runtime"
mkdir "$work/shots" "$work/run"
export XDG_RUNTIME_DIR="$work/runtime" WAYLAND_DISPLAY=wayland-tolvane
unset DISPLAY QT_QPA_PLATFORM
# The debug protocol lets the screenshooter in; pixman draws what it shoots.
weston --backend=headless-backend.so --use-pixman --debug --no-config --idle-time=0 \
  --width=800 --height=600 --socket="$WAYLAND_DISPLAY" --log="$work/weston.log" 2>/dev/null &
server_pid=$!
# As long as only a hang would take. The desktop is drawn once two shots in a row agree.
settled=0
for _ in $(seq 600); do
  if [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] && screenshot "$work/shot.png"; then
    if [ -s "$work/before.png" ] && [ "$(changed_pixels "$work/before.png" "$work/shot.png")" -eq 0 ]; then
      settled=1
      break
    fi
    mv "$work/shot.png" "$work/before.png"
  fi
  sleep 0.1
done
[ "$settled" -eq 1 ] || fail "Weston's desktop did not settle: $(cat "$work/weston.log")"

(cd "$work/run" && LD_PRELOAD=$keep_modules exec "$program") >"$work/app.log" 2>&1 &
app_pid=$!
# The window, client area and frame, is 339 x 390 pixels and more.
shown=0
for _ in $(seq 300); do
  kill -0 "$app_pid" 2>/dev/null || fail "the program ended"
  if [ -f "$work/run/Tolvane.ini" ] && screenshot "$work/after.png"; then
    changed=$(changed_pixels "$work/before.png" "$work/after.png")
    [ "$changed" -ge $((339 * 390)) ] && { shown=1; break; }
  fi
  sleep 0.2
done
[ "$shown" -eq 1 ] || fail "no window came on screen (${changed:-0} pixels changed)"

kill -TERM "$app_pid"
expect_exit_zero
[ "$(stat -c %s "$work/run/Tolvane.ini")" -eq 64 ] || fail "Tolvane.ini is not a whole record"
leftovers=$(cd "$work/run" && ls -A | grep -vx 'Tolvane.ini')
[ -z "$leftovers" ] || fail "left in the working directory: $leftovers"
echo "ok (Wayland: the window came on screen, $changed pixels; SIGTERM saved and ended it)"
