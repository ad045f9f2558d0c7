#!/usr/bin/env bash
# What a blind user hears: the real Orca, speaking into a file, against the real program, on a
# private Xvfb display and in a fresh scratch directory, both removed again however the run ends.
# screen_reader_test.py starts the buses, speech-dispatcher, Orca and the programs inside it.
#
#   screen_reader.sh PROGRAM REFERENCE XDRIVE PYTHON DBUS_DAEMON BUS_LAUNCHER ORCA SPEECHD
set -uo pipefail

program=$1 reference=$2 xdrive=$3 python=$4 daemon=$5 launcher=$6 orca=$7 speechd=$8
fail() {
  echo "FAIL (screen reader): $*" >&2
  exit 1
}
# shellcheck source=xvfb_session.sh
. "$(dirname "$0")/xvfb_session.sh"

start_display
"$python" "$(dirname "$0")/screen_reader_test.py" "$work" "$program" "$reference" "$xdrive" \
  "$daemon" "$launcher" "$orca" "$speechd"
