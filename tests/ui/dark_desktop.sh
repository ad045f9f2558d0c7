#!/usr/bin/env bash
# The visual test under a dark GTK theme, as many desktops set it: GTK reads its settings from a
# display, so this gives it a private Xvfb one; the window itself is still drawn offscreen.
#   dark_desktop.sh VISUAL_TEST [OPTIONS...]
set -euo pipefail

fail() {
  echo "dark_desktop: $*" >&2
  exit 1
}

# shellcheck source=../e2e/xvfb_session.sh
source "$(dirname "$0")/../e2e/xvfb_session.sh"
start_display

test_program=$1
shift
"$test_program" --desktop gtk-dark "$@" &
app_pid=$!
status=0
wait "$app_pid" || status=$?
app_pid=""
exit "$status"
