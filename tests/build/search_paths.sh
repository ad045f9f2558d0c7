#!/usr/bin/env bash
# Reads the dynamic section of every program and shared library the build makes (the list the
# build writes, one file a line) and fails on any folder in its RPATH or RUNPATH that is empty (the
# working folder, wherever the program is started), relative, or relative to the program
# ($ORIGIN).
#
#   search_paths.sh LIST
set -uo pipefail
export LC_ALL=C

list=$1
[ -s "$list" ] || { echo "FAIL: no list of the build's programs at $list" >&2; exit 1; }
failures=0 checked=0
while IFS= read -r file; do
  [ -n "$file" ] || continue
  if [ ! -f "$file" ]; then
    echo "FAIL: $file is in the build but was not built" >&2
    failures=$((failures + 1))
    continue
  fi
  dynamic=$(readelf --dynamic "$file" 2>&1) || {
    echo "FAIL: readelf cannot read $file: $dynamic" >&2
    failures=$((failures + 1))
    continue
  }
  checked=$((checked + 1))
  while IFS= read -r line; do
    kind=$(sed -n 's/.*(\(RPATH\|RUNPATH\)).*/\1/p' <<<"$line")
    paths=$(sed -n 's/.*\[\(.*\)\]$/\1/p' <<<"$line")
    # Every entry between the colons, the empty ones before, between and after them included.
    IFS=: read -r -a entries <<<"$paths:"
    bad=$(for entry in "${entries[@]}"; do
      case $entry in
        /*) ;;
        '') echo "an empty entry (the working folder)" ;;
        *) echo "the relative folder '$entry'" ;;
      esac
    done | sort -u | paste -sd, - | sed 's/,/, /g')
    if [ -n "$bad" ]; then
      echo "FAIL: $file: $bad in its $kind [$paths]" >&2
      failures=$((failures + 1))
    fi
  done < <(grep -E '\((RPATH|RUNPATH)\)' <<<"$dynamic")
done <"$list"
[ "$checked" -gt 0 ] || { echo "FAIL: no program was checked" >&2; exit 1; }
[ "$failures" -eq 0 ] || exit 1
echo "ok: $checked programs look for libraries in absolute folders only"
