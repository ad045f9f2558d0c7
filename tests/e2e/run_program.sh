#!/usr/bin/env bash
# Runs the real program on a private Xvfb display, in a fresh working directory, and drives it as a
# user and a window manager would.
#
#   run_program.sh PROGRAM XDRIVE SCENARIO
#
# Every wait is bounded; Xvfb and the program are always stopped and the directory removed.
set -uo pipefail

program=$1 xdrive=$2 scenario=$3
title="Tolvane v1.95"
# shellcheck source=xvfb_session.sh
. "$(dirname "$0")/xvfb_session.sh"

fail() {
  echo "FAIL ($scenario): $*" >&2
  [ -s "$work/app.log" ] && sed 's/^/  program: /' "$work/app.log" >&2
  exit 1
}

start_program() {
  mkdir -p "$work/run"
  local log="$work/app.log"
  if [ "$file_size_limit" != unlimited ]; then
    # The limit holds for every file the program writes, its log too: it writes into a pipe.
    mkfifo "$work/app.pipe"
    cat "$work/app.pipe" >"$log" &
    log_pid=$!
    log="$work/app.pipe"
  fi
  (cd "$work/run" && ulimit -f "$file_size_limit" && trap "$ignored_signals" HUP INT &&
    QT_QPA_PLATFORM=xcb exec "$program") >"$log" 2>&1 &
  app_pid=$!
  window=$("$xdrive" find "$title" 60000) || fail "no window titled '$title'"
}

# The program has handled every event sent to it so far.
settled() {
  "$xdrive" ping "$window" 60000 || fail "the program did not answer a ping"
}

# The first timer tick restores the settings, creating the file when there is none; the ping
# comes back once that tick has ended.
wait_for_restore() {
  for _ in $(seq 1200); do
    [ -f "$work/run/Tolvane.ini" ] && break
    sleep 0.05
  done
  [ -f "$work/run/Tolvane.ini" ] || fail "the first start wrote no Tolvane.ini"
  settled
}

settings_hex() { od -An -tx1 -v "$work/run/Tolvane.ini" | tr -d ' \n'; }

# Field 1 of the record, the length on the VideoRate page, as little-endian hex.
expect_length_saved() {
  local want=$1 hex
  hex=$(settings_hex)
  [ "${#hex}" -eq 128 ] || fail "Tolvane.ini holds $((${#hex} / 2)) bytes, not 64"
  [ "${hex:8:8}" = "$want" ] || fail "field 1 is ${hex:8:8}, expected $want"
}

# LangBox has the focus at start; then come ExitProg, the tab bar and the page's first input.
type_length() {
  "$xdrive" key "$window" Tab Tab Tab ctrl+a || fail "cannot send keys"
  "$xdrive" type "$window" "$1" || fail "cannot type"
  settled
}

# Field 1 of the record holds a letter: the box it raises is shown, and the save at the close
# fails with the same text, leaving the record of the first start as it was.
typed_letter_box() {
  wait_for_restore
  type_length x
  box=$("$xdrive" find Tolvane 60000) || fail "no error box for the typed letter"
}

# A signal while an error box is shown ends the program: the box's text goes to the standard
# error stream, as does that of the save that then fails; the save runs once.
signal_ends_box() {
  local signal=$1 lines=$2 count
  kill -s "${signal^^}" "$app_pid"
  expect_exit_zero
  count=$(grep -cxF "Tolvane: 'x' is not a valid integer value." "$work/app.log")
  [ "$count" -eq "$lines" ] || fail "the message is on standard error $count times, not $lines"
  [ "$(settings_hex)" = "$first_start_record" ] || fail "Tolvane.ini is $(settings_hex)"
  leftovers=$(cd "$work/run" && ls -A | grep -vx 'Tolvane.ini')
  [ -z "$leftovers" ] || fail "files left beside the settings: $leftovers"
}

first_start_record="000000005a0000000100000008000000000000008a02000015000000010000005a000000070000000000000000000000""8a020000000000007d00000040020000"

# In 512-byte blocks; one scenario starts the program under a limit that no save fits in.
file_size_limit=unlimited log_pid=""
[ "$scenario" = file_size_limit_is_reported ] && file_size_limit=0
# As nohup and a shell's background job start it: SIGHUP and SIGINT ignored ('' ignores, '-' is
# the default action).
ignored_signals=-
[ "$scenario" = ignored_signals_stay_ignored ] && ignored_signals=''

start_display
# The load fails with a box, and so does every save: a folder at the name; a short file that no
# one may write, root included (immutable); a link to /dev/null, which reads as an empty file.
case $scenario in
  *_from_load_box_reports_failed_save) mkdir -p "$work/run/Tolvane.ini" ;;
  *_from_load_box_of_read_only_file)
    mkdir -p "$work/run"
    printf 'short' >"$work/run/Tolvane.ini"
    chattr +i "$work/run/Tolvane.ini" 2>/dev/null || {
      echo "SKIP ($scenario): no immutable files here (not root, or not a file system that has them)"
      exit 77
    }
    # Before the scratch directory goes.
    trap 'chattr -i "$work/run/Tolvane.ini" 2>/dev/null; cleanup' EXIT
    ;;
  *_from_load_box_of_link_to_null)
    mkdir -p "$work/run"
    ln -s /dev/null "$work/run/Tolvane.ini"
    ;;
esac
before=$(stat -c '%F %s %i' "$work/run/Tolvane.ini" 2>/dev/null)
start_program

case $scenario in
  close_like_window_manager)
    "$xdrive" close "$window"
    expect_exit_zero
    ;;
  exit_button)
    "$xdrive" key "$window" Tab space
    expect_exit_zero
    ;;
  first_start_writes_defaults)
    wait_for_restore
    "$xdrive" close "$window"
    expect_exit_zero
    [ "$(settings_hex)" = "$first_start_record" ] || fail "Tolvane.ini is $(settings_hex)"
    ;;
  typed_length_saved_on_close)
    wait_for_restore
    type_length 95
    "$xdrive" close "$window"
    expect_exit_zero
    expect_length_saved 5f000000
    ;;
  typed_length_saved_on_sigterm)
    wait_for_restore
    type_length 77
    kill -TERM "$app_pid"
    expect_exit_zero
    expect_length_saved 4d000000
    ;;
  failed_save_on_sigterm_does_not_wait)
    # An empty length cannot be saved; the session is ending, so the error goes to stderr and the
    # record of the first start stays.
    wait_for_restore
    "$xdrive" key "$window" Tab Tab Tab ctrl+a BackSpace || fail "cannot send keys"
    settled
    kill -TERM "$app_pid"
    expect_exit_zero
    expect_length_saved 5a000000
    ;;
  display_lost_saves)
    # The X server ends, as it may when a session ends, before anyone closes the window.
    wait_for_restore
    type_length 66
    kill "$server_pid" && wait "$server_pid"
    server_pid=""
    expect_exit_zero
    expect_length_saved 42000000
    ;;
  file_size_limit_is_reported)
    # The first start's file cannot be written: the save's error box shows, and the program,
    # which the kernel's SIGXFSZ would otherwise end, goes on and still ends as asked.
    box=$("$xdrive" find Tolvane 60000) || fail "no error box for the failed first save"
    "$xdrive" key "$box" Return || fail "cannot close the box"
    "$xdrive" gone "$box" 60000 || fail "the box stayed open"
    kill -TERM "$app_pid"
    expect_exit_zero
    wait "$log_pid"
    grep -qxF "Tolvane: I/O error 27." "$work/app.log" || fail "no I/O error 27 for the last save: $(cat "$work/app.log")"
    leftovers=$(cd "$work/run" && ls -A)
    [ -z "$leftovers" ] || fail "files left: $leftovers"
    ;;
  sig*_during_typed_letter_box)
    typed_letter_box
    signal_ends_box "${scenario%%_*}" 2
    ;;
  sig*_during_close_time_box)
    typed_letter_box
    "$xdrive" key "$box" Return || fail "cannot close the box"
    "$xdrive" gone "$box" 60000 || fail "the box stayed open"
    "$xdrive" close "$window"
    "$xdrive" gone "$window" 60000 || fail "the window stayed open"
    "$xdrive" find Tolvane 60000 >/dev/null || fail "no error box for the failed save"
    signal_ends_box "${scenario%%_*}" 1
    ;;
  ignored_signals_stay_ignored)
    # The terminal that started it under nohup closes, Ctrl-C reaches its background job: the
    # program goes on, and SIGTERM still ends it with the save.
    wait_for_restore
    kill -HUP "$app_pid"
    kill -INT "$app_pid"
    type_length 61
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended on a signal that was ignored"
    kill -TERM "$app_pid"
    expect_exit_zero
    expect_length_saved 3d000000
    ;;
  close_from_load_box_reports_failed_save | destroy_from_load_box_reports_failed_save)
    # The window goes while the box of the failed load is shown, before the application's loop
    # has ever run: the box's text and then the failed save's go to standard error.
    box=$("$xdrive" find Tolvane 60000) || fail "no error box for the failed load"
    "$xdrive" "${scenario%%_*}" "$window" || fail "cannot ${scenario%%_*} the window"
    expect_exit_zero
    count=$(grep -cxF "Tolvane: File access denied." "$work/app.log")
    [ "$count" -eq 2 ] || fail "the message is on standard error $count times, not 2"
    [ -d "$work/run/Tolvane.ini" ] || fail "the folder at the name is gone"
    leftovers=$(cd "$work/run" && ls -A | grep -vx 'Tolvane.ini')
    [ -z "$leftovers" ] || fail "files left beside the settings: $leftovers"
    ;;
  *_from_load_box_of_read_only_file | *_from_load_box_of_link_to_null)
    # As above, with the messages the load and the save give for what is at the name.
    box=$("$xdrive" find Tolvane 60000) || fail "no error box for the failed load"
    "$xdrive" "${scenario%%_*}" "$window" || fail "cannot ${scenario%%_*} the window"
    expect_exit_zero
    count=$(grep -c '^Tolvane: ' "$work/app.log")
    [ "$count" -eq 2 ] || fail "$count messages on standard error, not 2 (the load's, the save's)"
    [ "$(stat -c '%F %s %i' "$work/run/Tolvane.ini")" = "$before" ] ||
      fail "what is at the name changed: $(stat -c '%F %s %i' "$work/run/Tolvane.ini")"
    leftovers=$(cd "$work/run" && ls -A | grep -vx 'Tolvane.ini')
    [ -z "$leftovers" ] || fail "files left beside the settings: $leftovers"
    ;;
  *)
    fail "unknown scenario"
    ;;
esac
echo "ok ($scenario)"
