#!/usr/bin/env bash
# A leak in a module that is unloaded before the leak check is reported as "<unknown module>", which
# no suppression can name: with keep_modules preloaded, the module stays mapped, the report names
# it, and a suppression that names the module holds. Both halves are checked, so that the test
# fails when either stops being true (a sanitizer that learns to name unloaded modules makes the
# preload needless, and this test says so).
#
#   keep_modules_check.sh PROBE LEAKY_MODULE KEEP_MODULES
set -uo pipefail

probe=$1 module=$2 keep=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
name=$(basename "$module")
echo "leak:$name" >"$work/named.supp"
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=1"

# Unloaded: the leak is reported, its frame in no module, and the suppression misses it.
LSAN_OPTIONS="suppressions=$work/named.supp" "$probe" "$module" 2>"$work/unloaded"
status=$?
[ "$status" -ne 0 ] || { echo "FAIL: the leak of an unloaded module was not reported" >&2; exit 1; }
grep -q '<unknown module>' "$work/unloaded" || {
  echo "FAIL: the leak's frame was named after all:" >&2
  cat "$work/unloaded" >&2
  exit 1
}

# Kept: the report names the module, and the suppression that names it holds.
LD_PRELOAD="$keep" LSAN_OPTIONS="suppressions=$work/named.supp:print_suppressions=1" \
  "$probe" "$module" 2>"$work/kept"
status=$?
[ "$status" -eq 0 ] || {
  echo "FAIL: with the module kept, the named suppression did not hold (status $status):" >&2
  cat "$work/kept" >&2
  exit 1
}
# The used suppressions are listed as "count bytes template".
grep -qE "^ *1 +128 +${name//./\\.}\$" "$work/kept" || {
  echo "FAIL: the suppression naming the module was not the one used:" >&2
  cat "$work/kept" >&2
  exit 1
}
echo "ok (a leak in an unloaded module is named once the module is kept)"
