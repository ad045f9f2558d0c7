#!/usr/bin/env bash
# Installs the build into a scratch prefix as `cmake --install` does and checks that the installed
# programs are stripped, that their debug information is installed apart only on request, named by
# each program's build ID where debuggers look for it, and that each program's link to it matches.
#
#   stripped_install_test.sh BUILD_DIR
set -uo pipefail

build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

install_into() {
  if ! cmake --install "$build" --prefix "$tmp/root" "$@" >"$tmp/install.log" 2>&1; then
    cat "$tmp/install.log" >&2
    echo "FAIL: cmake --install $*" >&2
    exit 1
  fi
}

sections() {
  readelf --wide --section-headers "$1" 2>/dev/null | sed -n 's/^ *\[ *[0-9]*\] \([^ ]*\).*/\1/p'
}
has_section() { sections "$1" | grep -qx -- "$2"; }
build_id() { readelf --notes "$1" 2>/dev/null | sed -n 's/^ *Build ID: *//p'; }

# The terminal program and the window's, each with its debug information apart.
install_into
[ -d "$tmp/root/lib/debug" ] && fail "the debug information is installed without being asked for"
install_into --component debug
for pair in "tolvane bin/tolvane" "tolvane-window lib/tolvane/tolvane-window"; do
  built="$build/${pair%% *}"
  program="$tmp/root/${pair#* }"
  [ -x "$program" ] || { fail "no program installed at ${pair#* }"; continue; }
  for section in .symtab .debug_info .debug_line .comment; do
    has_section "$program" "$section" && fail "the installed ${pair#* } keeps $section"
  done

  id=$(build_id "$built")
  [ -n "$id" ] || fail "the built $built has no build ID"
  [ "$(build_id "$program")" = "$id" ] || fail "the installed ${pair#* }'s build ID is another"

  debug_file="$tmp/root/lib/debug/.build-id/${id:0:2}/${id:2}.debug"
  if [ -f "$debug_file" ]; then
    has_section "$debug_file" .debug_info || fail "$debug_file holds no debug information"
    # The link names the file and carries its CRC-32, the same checksum that ends a gzip stream.
    links=$(readelf --debug-dump=links "$program" 2>/dev/null)
    grep -q "Separate debug info file: ${id:2}.debug\$" <<<"$links" ||
      fail "${pair#* } does not link to ${id:2}.debug: $links"
    crc=$(gzip -c "$debug_file" | tail -c 8 | od -An -tx4 -N4 | tr -d ' ')
    # readelf writes the value without leading zeros.
    crc=$(printf '%x' "0x$crc")
    grep -q "CRC value: 0x$crc\$" <<<"$links" || fail "the link's CRC is not $crc: $links"
  else
    fail "no debug file at $debug_file"
  fi
done

[ "$failures" -eq 0 ] && echo "ok: the installed programs are stripped, their debug information apart"
exit $((failures > 0))
