#!/usr/bin/env bash
# Starts the installed menu entry as a desktop does (GLib's launcher parses its Exec line), with a
# stand-in for the program that reports the folder it was started in, and checks that the entry
# starts it in the user's configuration folder, made private when missing, whatever
# XDG_CONFIG_HOME holds. The prefix is one that the entry and the launcher must quote.
#
#   menu_entry_test.sh BUILD_DIR
set -uo pipefail

build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

prefix="$tmp/it's \"odd\" \$HOME \`date\`"
if ! cmake --install "$build" --component desktop --prefix "$prefix" >"$tmp/install.log" 2>&1; then
  cat "$tmp/install.log" >&2
  echo "FAIL: installing the desktop files" >&2
  exit 1
fi
entry="$prefix/share/applications/org.example.Tolvane.desktop"
launcher="$prefix/lib/tolvane/start-in-config-folder"
mkdir -p "$prefix/bin"
cat >"$prefix/bin/tolvane" <<'PROGRAM'
#!/bin/sh
pwd -P >"$REPORT.part" && mv "$REPORT.part" "$REPORT"
PROGRAM
chmod +x "$prefix/bin/tolvane"

# Starts the entry with a fresh home folder and the given environment; prints the folder the
# program was started in, or nothing when it did not start.
start_from_menu() {
  local name=$1
  shift
  local home="$tmp/$name/home" report="$tmp/$name/report"
  mkdir -p "$home"
  # Menus usually start programs in the home folder.
  (cd "$home" && env -i PATH=/usr/bin:/bin HOME="$home" REPORT="$report" "$@" gio launch "$entry") \
    >"$tmp/$name/gio.log" 2>&1 || fail "$name: gio launch: $(cat "$tmp/$name/gio.log")"
  # Waits for the report, for as long as only a hang would take.
  for _ in $(seq 1200); do
    [ -f "$report" ] && break
    sleep 0.05
  done
  [ -f "$report" ] && cat "$report"
}

mode() { stat -c %a "$1"; }

# Starts the entry for one case and checks the folder it started in, given relative to the case's
# folder: "home/.config/tolvane" where the configuration folder falls back to the home folder.
expect_start_in() {
  local name=$1 expected=$2
  shift 2
  mkdir -p "$tmp/$name"
  local started want
  started=$(start_from_menu "$name" "$@")
  want=$(cd "$tmp/$name" && mkdir -p "$expected" && cd "$expected" && pwd -P)
  [ "$started" = "$want" ] || fail "$name: started in '$started', expected '$want'"
  [ "$(mode "$want")" = 700 ] || fail "$name: $want has mode $(mode "$want"), expected 700"
}

expect_start_in unset home/.config/tolvane
expect_start_in empty home/.config/tolvane XDG_CONFIG_HOME=
# A relative path is not valid there and is ignored.
expect_start_in relative home/.config/tolvane XDG_CONFIG_HOME=config
expect_start_in absolute "my config/tolvane" XDG_CONFIG_HOME="$tmp/absolute/my config"

# Folders made along the way are private too; a folder that exists keeps its mode and its files.
[ "$(mode "$tmp/unset/home/.config")" = 700 ] || fail "a new ~/.config is not private"
mkdir -p "$tmp/existing/home/.config/tolvane"
chmod 755 "$tmp/existing/home/.config/tolvane"
echo kept >"$tmp/existing/home/.config/tolvane/Tolvane.ini"
started=$(start_from_menu existing)
[ "$started" = "$tmp/existing/home/.config/tolvane" ] || fail "existing: started in '$started'"
[ "$(mode "$tmp/existing/home/.config/tolvane")" = 755 ] || fail "existing: mode changed"
[ "$(cat "$tmp/existing/home/.config/tolvane/Tolvane.ini")" = kept ] || fail "existing: file lost"

# A configuration folder that cannot be made: the launcher says so and does not start the program.
mkdir -p "$tmp/blocked"
touch "$tmp/blocked/file"
env -i PATH=/usr/bin:/bin HOME="$tmp/blocked" XDG_CONFIG_HOME="$tmp/blocked/file" \
  REPORT="$tmp/blocked/report" "$launcher" 2>"$tmp/blocked/err"
status=$?
[ "$status" -ne 0 ] || fail "blocked: the launcher ended with status 0"
[ -s "$tmp/blocked/err" ] || fail "blocked: the launcher said nothing"
[ ! -e "$tmp/blocked/report" ] || fail "blocked: the program was started"

[ "$failures" -eq 0 ] && echo "ok: the menu entry starts the program in the configuration folder"
exit $((failures > 0))
