#!/usr/bin/env bash
# Reads the real program through the accessibility bus, on a private Xvfb display and in a fresh
# scratch directory, both removed again however the run ends. accessibility_test.py does the
# reading; it starts the buses and the program inside the scratch directory.
#
#   accessibility.sh PROGRAM XDRIVE PYTHON DBUS_DAEMON BUS_LAUNCHER
set -uo pipefail

program=$1 xdrive=$2 python=$3 daemon=$4 launcher=$5
fail() {
  echo "FAIL (accessibility): $*" >&2
  exit 1
}
# shellcheck source=xvfb_session.sh
. "$(dirname "$0")/xvfb_session.sh"

start_display
"$python" "$(dirname "$0")/accessibility_test.py" "$work" "$program" "$xdrive" "$daemon" "$launcher"
