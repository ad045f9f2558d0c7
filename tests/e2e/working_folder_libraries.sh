#!/usr/bin/env bash
# Files named after every library the program loads, put in the folder it is started in (where it
# keeps Tolvane.ini: a downloads folder, say), change nothing: the loader never looks there. A
# library made for the purpose would otherwise run its code; these hold a line of text, which
# ends the program at its start if it is ever loaded. Checked for the terminal face (--version)
# and for the window, under a private Xvfb.
#
#   working_folder_libraries.sh PROGRAM XDRIVE
set -uo pipefail

program=$(realpath "$1") xdrive=$2
title="Tolvane v1.95"
# shellcheck source=xvfb_session.sh
. "$(dirname "$0")/xvfb_session.sh"

fail() {
  echo "FAIL: $*" >&2
  [ -s "$work/app.log" ] && sed 's/^/  program: /' "$work/app.log" >&2
  exit 1
}

# Where the loader looks is the program's own doing here, not the environment's.
unset LD_LIBRARY_PATH LD_PRELOAD

needed() { readelf --dynamic "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'; }

# Shows the window with the working folder $1 and closes it as a window manager does; leaves what
# the shown window had loaded in $work/maps and the program that showed it in $work/exe (the
# program may hand the window to another one that it executes).
show_window() {
  (cd "$1" && QT_QPA_PLATFORM=xcb exec "$program") >"$work/app.log" 2>&1 &
  app_pid=$!
  local window
  window=$("$xdrive" find "$title" 60000) || fail "no window titled '$title' started in $1"
  "$xdrive" ping "$window" 60000 || fail "the window started in $1 does not answer"
  cp "/proc/$app_pid/maps" "$work/maps" || fail "cannot read what the program loaded"
  readlink "/proc/$app_pid/exe" >"$work/exe"
  "$xdrive" close "$window"
  expect_exit_zero
  [ -s "$1/Tolvane.ini" ] || fail "the window started in $1 kept no settings there"
}

libraries_loaded() { awk '$6 ~ /\.so(\.[0-9.]+)?$/ { print $6 }' "$work/maps" | sort -u; }

start_display
mkdir -p "$work/plain" "$work/planted"

# What the program loads started in a plain folder, and what it and the window's program name.
version=$(cd "$work/plain" && "$program" --version 2>&1) || fail "--version failed: $version"
show_window "$work/plain"
names=$( {
  needed "$program"
  needed "$(cat "$work/exe")"
  libraries_loaded | xargs -n1 basename
} | sort -u)
[ "$(wc -l <<<"$names")" -ge 5 ] || fail "too few libraries found: $names"
for name in $names; do
  printf 'not a library\n' >"$work/planted/$name"
done

# The same in the folder that holds a file for each of them.
planted=$(cd "$work/planted" && "$program" --version 2>&1)
status=$?
[ "$status" -eq 0 ] || fail "--version in the planted folder ended with status $status: $planted"
[ "$planted" = "$version" ] || fail "--version in the planted folder said: $planted"
show_window "$work/planted"
from_folder=$(libraries_loaded | grep -F "$work/planted/")
[ -z "$from_folder" ] || fail "the window loaded from the working folder: $from_folder"

echo "ok: $(wc -l <<<"$names") libraries named in the working folder, none of them loaded"
