#!/usr/bin/env bash
# Closes the real program as a window manager does, on a private Xvfb display, at many moments
# around opening and closing one kind of popup; tests/e2e/close_race_driver.cpp says what each try
# checks.
#
#   close_race.sh PROGRAM CLOSE_RACE_DRIVER KIND [TRIES]
set -uo pipefail

program=$(realpath "$1") driver=$(realpath "$2") kind=$3 tries=${4:-36}
# shellcheck source=xvfb_session.sh
. "$(dirname "$0")/xvfb_session.sh"

fail() {
  echo "FAIL (close race, $kind): $*" >&2
  exit 1
}

start_display
"$driver" race "$program" "$kind" "$tries" "$work" || fail "see the tries above"
