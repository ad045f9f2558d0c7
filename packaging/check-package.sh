#!/usr/bin/env bash
# Checks the Debian packages that scripts/package made, the way Debian checks packages: lintian
# (no error), the file list, the owners, modes and dates of every entry, the version, the control
# fields and the dependencies, the stripped program and its debug package, and the menu entry as
# packaged.
#
#   packaging/check-package.sh BUILD_DIR
set -uo pipefail
export LC_ALL=C

root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
ok() { echo "ok: $*"; }

cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
# The program's version and the revision of its packaging.
revision=$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_RELEASE "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
if ! [[ $revision =~ ^[1-9][0-9]*$ ]]; then
  echo "FAIL: the Debian revision is '$revision', not a whole number from 1" >&2
  exit 1
fi
version=$(cache_value CMAKE_PROJECT_VERSION)-$revision
arch=$(dpkg --print-architecture)
deb="$build/packages/tolvane_${version}_${arch}.deb"
dbgsym="$build/packages/tolvane-dbgsym_${version}_${arch}.deb"
for file in "$deb" "$dbgsym"; do
  [ -f "$file" ] || { echo "FAIL: no package $file" >&2; exit 1; }
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
dpkg-deb -x "$deb" "$tmp/tolvane"
dpkg-deb -x "$dbgsym" "$tmp/dbgsym"

# lintian: errors and warnings fail; notes and pedantic remarks are shown.
if lintian --fail-on error,warning --display-info --pedantic "$deb" "$dbgsym" >"$tmp/lintian" 2>&1
then
  ok "lintian reports no error and no warning"
else
  fail "lintian reports errors or warnings"
fi
grep -v -e '^running with root privileges' "$tmp/lintian" | sed 's/^/  lintian: /'

# Every file and its mode; directories follow from the files.
files() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ { print $1, $6 }' | sort; }
if diff -u "$root/packaging/package-files.txt" <(files "$deb") >"$tmp/files.diff"; then
  ok "tolvane holds the expected $(wc -l <"$root/packaging/package-files.txt") files"
else
  fail "the files of tolvane differ from packaging/package-files.txt:"
  sed 's/^/  /' "$tmp/files.diff" >&2
fi

# Every member and entry of both packages: owned by root, dated at the packages' date (the last
# commit's, as scripts/package dates them), folders open to every user, control files and members
# readable by all; whoever built them, under whatever umask and time zone.
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}
date="$(date -u -d "@$epoch" '+%F %T') UTC"
# Fails with the entries an awk program printed.
odd() {
  fail "$(basename "$package"): $1 not owned by root, dated $date and readable by all:"$'\n'"$(
    sed 's/^/  /' "$tmp/odd")"
}
before=$failures
for package in "$deb" "$dbgsym"; do
  # ar writes the members' dates in the local time, tar in UTC with --utc.
  TZ=UTC0 ar tv "$package" | awk -v date="$(date -u -d "@$epoch" '+%b %-d %H:%M %Y')" '
    $1 != "rw-r--r--" || $2 != "0/0" || $4 " " $5 " " $6 " " $7 != date { print; bad = 1 }
    END { exit bad }' >"$tmp/odd" || odd members
  for archive in ctrl fsys; do
    dpkg-deb --$archive-tarfile "$package" | tar -tv --full-time --utc |
      awk -v date="$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M:%S')" '
        $2 != "root/root" || $4 " " $5 != date || ($1 ~ /^d/ && $1 != "drwxr-xr-x") ||
          ($1 ~ /^-/ && $1 !~ /^-rw.r..r../) { print; bad = 1 }
        END { exit bad }' >"$tmp/odd" ||
      odd "$archive entries"
  done
done
[ "$failures" -eq "$before" ] &&
  ok "every entry owned by root, dated $date, readable by all, folders 755"

# The version, with its Debian revision, in the file names, the control fields and the changelog.
changelog_version=$(gzip -dc "$tmp/tolvane/usr/share/doc/tolvane/changelog.Debian.gz" |
  sed -n '1s/^tolvane (\([^)]*\)).*/\1/p')
[ "$changelog_version" = "$version" ] ||
  fail "the changelog's last entry is of '$changelog_version', the package of $version"

# Control fields.
field() { dpkg-deb -f "$1" "$2"; }
homepage=$(sed -n 's|.*<url type="homepage">\([^<]*\)</url>.*|\1|p' \
  "$root/data/org.example.Tolvane.metainfo.xml")
expect_field() {
  local package=$1 name=$2 want=$3 got
  got=$(field "$package" "$name")
  [ "$got" = "$want" ] || fail "$(basename "$package"): $name is '$got', expected '$want'"
}
before=$failures
for package in "$deb" "$dbgsym"; do
  expect_field "$package" Version "$version"
  expect_field "$package" Architecture "$arch"
  expect_field "$package" Priority optional
  expect_field "$package" Homepage "$homepage"
  field "$package" Maintainer | grep -Eq '^[^<>]+ <[^@<>]+@[^@<>]+>$' ||
    fail "$(basename "$package"): Maintainer is not a name and an address"
done
expect_field "$deb" Package tolvane
expect_field "$deb" Section video
expect_field "$dbgsym" Package tolvane-dbgsym
expect_field "$dbgsym" Section debug
expect_field "$dbgsym" Depends "tolvane (= $version)"
[ "$failures" -eq "$before" ] && ok "control fields of $version for $arch as expected"

# Dependencies: the package of every library the window's program links to, as this machine
# resolves it, and what no link shows. The terminal program links none.
depends=$(field "$deb" Depends)
before=$failures
depends_on() { tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/[ (].*//' | grep -qx -- "$1"; }
program="$tmp/tolvane/usr/bin/tolvane"
window="$tmp/tolvane/usr/lib/tolvane/tolvane-window"
[ -z "$(readelf --dynamic "$program" | grep '(NEEDED)')" ] ||
  fail "the terminal program links to libraries: $(readelf --dynamic "$program" | grep '(NEEDED)')"
program=$window
needed=$(readelf --dynamic "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
for library in $needed; do
  path=$(ldd "$program" | awk -v lib="$library" '$1 == lib { print $3; exit }')
  # The library's path as the package lists it: the one found, or the file behind it.
  owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "$(readlink -f "$path")" 2>/dev/null)
  owner=$(head -n1 <<<"$owner" | cut -d: -f1)
  if [ -z "$owner" ]; then
    fail "no package owns $library ($path)"
  elif ! depends_on "$owner"; then
    fail "the program links to $library of $owner, which is no dependency"
  fi
done
# What no link shows: the X11 platform plugin, in whichever package holds it here, and the font
# the window asks for first.
xcb_plugin=$(dpkg -S '*/qt6/plugins/platforms/libqxcb.so' 2>/dev/null | head -n1 | cut -d: -f1)
[ -n "$xcb_plugin" ] || fail "no package here holds Qt's X11 platform plugin"
for package in $xcb_plugin fonts-liberation2; do
  depends_on "$package" || fail "no dependency on $package"
done
[ "$failures" -eq "$before" ] && ok "Depends: $depends"

# Both programs are stripped, and the debug package holds their debug information under their
# build IDs.
sections() {
  readelf --wide --section-headers "$1" 2>/dev/null | sed -n 's/^ *\[ *[0-9]*\] \([^ ]*\).*/\1/p'
}
before=$failures
expected_debug=()
for program in "$tmp/tolvane/usr/bin/tolvane" "$window"; do
  for section in .symtab .debug_info; do
    sections "$program" | grep -qx -- "$section" && fail "the packaged $program keeps $section"
  done
  id=$(readelf --notes "$program" | sed -n 's/^ *Build ID: *//p')
  debug_file="./usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug"
  expected_debug+=("$debug_file")
  sections "$tmp/dbgsym/$debug_file" 2>/dev/null | grep -qx .debug_info ||
    fail "$debug_file, for $program, holds no debug information"
done
debug_files=$(files "$dbgsym" | awk '{ print $2 }' |
  grep -v -e '^./usr/share/doc/tolvane-dbgsym/' -e '^./usr/share/lintian/overrides/tolvane-dbgsym$')
[ "$debug_files" = "$(printf '%s\n' "${expected_debug[@]}" | sort)" ] ||
  fail "tolvane-dbgsym holds '$debug_files', expected ${expected_debug[*]}"
[ "$failures" -eq "$before" ] &&
  ok "the programs are stripped ($(stat -c %s "$tmp/tolvane/usr/bin/tolvane") and" \
    "$(stat -c %s "$window") bytes); tolvane-dbgsym holds ${expected_debug[*]}"

# No program in the package looks for libraries anywhere but in the system's folders, as Debian's
# policy asks: no RPATH or RUNPATH at all.
before=$failures elf=0
while IFS= read -r -d '' file; do
  readelf --file-header "$file" >/dev/null 2>&1 || continue
  elf=$((elf + 1))
  paths=$(readelf --dynamic "$file" | sed -n 's/.*(\(RPATH\|RUNPATH\)).*\[\(.*\)\]$/\1 [\2]/p')
  [ -z "$paths" ] || fail "${file#"$tmp/tolvane"} carries $(paste -sd' ' <<<"$paths")"
done < <(find "$tmp/tolvane" -type f -print0)
[ "$elf" -gt 0 ] || fail "no program found in the package"
[ "$failures" -eq "$before" ] && ok "no RPATH or RUNPATH in the package's $elf programs"

before=$failures
# The menu entry as a desktop reads it, starting the packaged launcher, which starts the program.
entry="$tmp/tolvane/usr/share/applications/org.example.Tolvane.desktop"
desktop-file-validate "$entry" 2>&1 | grep -E 'error:|warning:|hint:' >&2 &&
  fail "the menu entry is not valid"
grep -qx 'Exec=/usr/lib/tolvane/start-in-config-folder' "$entry" ||
  fail "the menu entry runs $(grep '^Exec=' "$entry")"
grep -qx "exec '/usr/bin/tolvane'" "$tmp/tolvane/usr/lib/tolvane/start-in-config-folder" ||
  fail "the launcher does not start /usr/bin/tolvane"
gzip -t "$tmp/tolvane/usr/share/man/man1/tolvane.1.gz" || fail "the manual page is no gzip file"
[ "$failures" -eq "$before" ] && ok "the menu entry starts /usr/lib/tolvane/start-in-config-folder"

[ "$failures" -eq 0 ] || { echo "$failures package checks failed" >&2; exit 1; }
