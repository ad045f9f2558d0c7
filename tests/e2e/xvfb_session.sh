# Shared by the end-to-end scripts (sourced, not run): a scratch directory and a private display
# server (an Xvfb that start_display starts, or a compositor the script starts itself and keeps in
# server_pid), both removed again however the script ends, with the program's process stopped too.
# The sourcing script defines fail() and keeps the program's pid in app_pid.

work=$(mktemp -d)
server_pid="" app_pid=""

cleanup() {
  [ -n "$app_pid" ] && kill -KILL "$app_pid" 2>/dev/null
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap "exit 1" INT TERM HUP

start_display() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  server_pid=$!
  # As long as only a hang would take, however loaded the machine.
  for _ in $(seq 600); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=":$(tr -d '\n' <"$work/display")"
}

# Waits for the program's end for as long as only a hang would take; it must end with status 0.
expect_exit_zero() {
  for _ in $(seq 600); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$app_pid" 2>/dev/null && fail "the program did not end"
  wait "$app_pid"
  local status=$?
  app_pid=""
  [ "$status" -eq 0 ] || fail "exit status $status"
}
