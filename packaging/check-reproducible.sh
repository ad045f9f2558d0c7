#!/usr/bin/env bash
# Makes the Debian packages of the last commit twice, as scripts/package makes them, and checks
# that both builds give the same bytes, as Debian expects of every package. The two builds differ
# in all that must not matter: each is a clone of its own, in folders of other names and lengths,
# made and built with another time zone, locale and umask, the second on a clock 500 days ahead
# and compiled first for another date, as a build directory kept from an earlier commit is; both
# packages take their date from the commit. Where the bytes differ, it lists the members and the
# files that differ. Then it checks the second build's packages as the test command checks its own.
#
#   packaging/check-reproducible.sh
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
started=$SECONDS
say() { printf '%s\n' "$*"; }
die() {
  say "FAIL: $*" >&2
  exit 1
}

commit=$(git -C "$root" rev-parse --verify HEAD) || die "$root is no git clone with a commit"
if [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
  say "note: the check builds the commit ${commit:0:12}, without the changes not committed"
fi
command -v faketime >/dev/null || die "faketime is not installed (scripts/setup installs it)"
work=$(mktemp -d "${TMPDIR:-/tmp}/tolvane-reproducible.XXXXXX")
trap 'rm -rf "$work"' EXIT

# One build: a clone of the commit at the path given, made under the umask given, packaged with
# the environment given, after a first packaging dated EARLIER (seconds since 1970) unless that is
# "-". SOURCE_DATE_EPOCH is then left for scripts/package to take from the commit.
build() {
  local name=$1 clone=$2 mask=$3 earlier=$4 began=$SECONDS
  shift 4
  if ! (
    umask "$mask"
    mkdir -p "$clone"
    git clone --quiet --no-checkout "$root" "$clone"
    git -C "$clone" checkout --quiet --detach "$commit"
    cd "$clone"
    [ "$earlier" = - ] || env SOURCE_DATE_EPOCH="$earlier" "$@" scripts/package
    env -u SOURCE_DATE_EPOCH "$@" scripts/package
  ) >"$work/$name.log" 2>&1; then
    cat "$work/$name.log" >&2
    die "the $name build"
  fi
  say "ok: $name build, in $clone, $* umask $mask$([ "$earlier" = - ] ||
    echo ", compiled for $(date -u -d "@$earlier" +%F)"): $((SECONDS - began)) s"
}

say "== Making the packages of ${commit:0:12} twice"
first="$work/one/tolvane"
second="$work/the second clone/of tolvane"
build first "$first" 022 - TZ=UTC0 LC_ALL=C.UTF-8
# A zone 13 h 45 min ahead, the POSIX locale, a umask that keeps files private, a clock that runs
# 500 days ahead (files keep their true times, NO_FAKE_STAT, which the build's tools compare), and
# a build made a year before the commit's date, which what is compiled must not hold.
year_before=$(($(git -C "$root" log -1 --format=%ct "$commit") - 365 * 86400))
build second "$second" 077 "$year_before" TZ='<+1345>-13:45' LC_ALL=POSIX NO_FAKE_STAT=1 \
  faketime -f +500d

# Shows what diff finds, indented, or says that it finds nothing.
differences() {
  diff "$@" >"$work/differences" && say "    (the same)"
  sed 's/^/    /' "$work/differences"
}

# Says how two packages differ: the members of the archive, the files of the package with their
# modes, owners, sizes and dates in archive order, and the contents of those that differ.
show_difference() {
  local a=$1 b=$2 out="$work/diff/$(basename "$1")"
  mkdir -p "$out"
  say "  members (ar tv):"
  differences <(ar tv "$a") <(ar tv "$b")
  for archive in ctrl fsys; do
    say "  entries of the $archive archive:"
    differences <(dpkg-deb --$archive-tarfile "$a" | tar -tv --full-time) \
      <(dpkg-deb --$archive-tarfile "$b" | tar -tv --full-time)
  done
  dpkg-deb -R "$a" "$out/first"
  dpkg-deb -R "$b" "$out/second"
  say "  contents:"
  differences -r "$out/first" "$out/second"
  if command -v diffoscope >/dev/null; then
    say "  diffoscope:"
    diffoscope --text - "$a" "$b" | head -n 200 | sed 's/^/    /' || true
  else
    say "  (diffoscope, if installed, shows where in each file)"
  fi
}

say "== Comparing"
failures=0
count=0
for a in "$first"/build-package/packages/*.deb; do
  name=$(basename "$a")
  b="$second/build-package/packages/$name"
  count=$((count + 1))
  if [ ! -f "$b" ]; then
    say "FAIL: the second build made no $name: $(ls "$second/build-package/packages")" >&2
    failures=$((failures + 1))
  elif cmp -s "$a" "$b"; then
    say "ok: $name is the same in both builds: $(stat -c %s "$a") bytes," \
      "SHA-256 $(sha256sum <"$a" | cut -d' ' -f1)"
  else
    say "FAIL: $name differs between the builds:" >&2
    show_difference "$a" "$b" >&2
    failures=$((failures + 1))
  fi
done
[ "$count" -eq "$(find "$second/build-package/packages" -name '*.deb' | wc -l)" ] ||
  die "the builds made different sets of packages"
[ "$count" -eq 2 ] || die "expected 2 packages, the builds made $count"

say "== Checking the second build's packages"
# Against the commit's date, whatever SOURCE_DATE_EPOCH this check was given.
env -u SOURCE_DATE_EPOCH "$second/packaging/check-package.sh" "$second/build-package" ||
  failures=$((failures + 1))

[ "$failures" -eq 0 ] || die "$failures checks of the reproducible package failed"
took=$((SECONDS - started))
say "All reproducibility checks passed in $((took / 60)) min $((took % 60)) s."
