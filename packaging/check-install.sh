#!/usr/bin/env bash
# Installs the Debian package in a fresh minimal Debian 12 root, the way a user with nothing else
# installed meets it, and checks that:
#   - apt-get install ./tolvane_*.deb pulls in every dependency (recommended packages left out,
#     so that the dependencies alone must do);
#   - the program starts, under Xvfb, from the menu entry's command and shows its window;
#   - its settings file appears in the user's configuration folder (and, started from a terminal,
#     in the terminal's folder);
#   - apt-get remove, then purge, leave no file of the package behind.
# The minimal root made by debootstrap is kept packed in the cache folder and reused, and so are
# the packages downloaded into it. Needs root; the mounts live in a mount namespace of their own,
# so that they go away with it however the check ends.
#
#   packaging/check-install.sh PACKAGE.deb XDRIVE
set -euo pipefail
export LC_ALL=C

suite=bookworm
title="Tolvane v1.95"
cache=${TOLVANE_CHECK_CACHE:-/var/cache/tolvane-package-check}
started=$SECONDS

say() { printf '%s\n' "$*"; }
die() {
  say "FAIL: $*" >&2
  exit 1
}

# ---------------------------------------------------------------------------------------------
# Inside the mount namespace: mount, install, run, remove.
if [ "${1:-}" = --in-namespace ]; then
  root=$2 deb=$3 xdrive=$4 display=$5 work=$6
  user=tester home=/home/tester
  export DISPLAY=$display

  in_root() {
    chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
      DEBIAN_FRONTEND=noninteractive "$@"
  }
  # Runs a command in the root with its output in a log, shown when it fails.
  logged_in_root() {
    local log="$work/$1.log"
    shift
    in_root "$@" >"$log" 2>&1 || { cat "$log" >&2; die "$*"; }
  }
  apt_in_root() { logged_in_root "apt-$1" apt-get -y -q "$@"; }

  # Processes left in the root are ours: the program under test, or something a package started.
  stop_processes_in_root() {
    local proc pid
    for proc in /proc/[0-9]*; do
      [ "$(readlink "$proc/root" 2>/dev/null)" = "$root" ] || continue
      pid=${proc#/proc/}
      kill -KILL "$pid" 2>/dev/null || true
    done
  }
  unmount_all() {
    stop_processes_in_root
    # Deepest first.
    awk -v root="$root" '$5 == root || index($5, root "/") == 1 { print $5 }' /proc/self/mountinfo |
      sort -r | while read -r mountpoint; do umount -l "$mountpoint" || true; done
  }
  trap unmount_all EXIT

  mount -t proc proc "$root/proc"
  mount --rbind /dev "$root/dev"
  mount --make-rslave "$root/dev"
  mkdir -p "$root/tmp/.X11-unix" "$cache/archives/partial"
  mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
  mount --bind "$cache/archives" "$root/var/cache/apt/archives"
  cp /etc/resolv.conf "$root/etc/resolv.conf"

  say "== A user and the package lists"
  apt_in_root update
  in_root useradd --create-home --shell /bin/sh "$user"
  say "ok: $(in_root dpkg-query -W -f '${binary:Package}\n' | wc -l) packages installed," \
    "user $user, package lists of $(grep -c '^deb ' "$root/etc/apt/sources.list") suites"

  # Every path in the root but the ones that change without any package's doing.
  snapshot() {
    (cd "$root" && find . -xdev \( -path ./proc -o -path ./dev -o -path ./sys -o -path ./run \
      -o -path ./tmp -o -path ./home -o -path ./var/cache/apt -o -path ./var/lib/apt \
      -o -path ./var/log \) -prune -o -print | sort)
  }
  snapshot >"$work/before.txt"

  say "== apt-get install ./$(basename "$deb")"
  mkdir -p "$root/tmp/package"
  cp "$deb" "$root/tmp/package/"
  logged_in_root apt-install sh -c \
    "cd /tmp/package && apt-get install -y -q --no-install-recommends ./$(basename "$deb")"
  grep -E '^[0-9]+ upgraded, [0-9]+ newly installed' "$work/apt-install.log"
  status=$(in_root dpkg-query -W -f '${Status}' tolvane)
  [ "$status" = "install ok installed" ] || die "tolvane is '$status'"
  apt_in_root check
  # The terminal program links no library; the window's program finds all of its own.
  missing=$(in_root ldd /usr/lib/tolvane/tolvane-window | grep 'not found' || true)
  [ -z "$missing" ] || die "libraries the window's program cannot find: $missing"
  in_root /usr/bin/tolvane video-rate --length 1:32:10 --size 700 --audio 128 | grep -qx 908 ||
    die "the terminal program does not compute"
  in_root dpkg-query -L tolvane | sort >"$work/package-paths.txt"
  # The window asks for Liberation Sans first, and shows Russian.
  font=$(in_root fc-list 'Liberation Sans:lang=ru' family | head -n1)
  [ -n "$font" ] || die "fontconfig finds no Liberation Sans with Cyrillic"
  say "ok: tolvane installed with every dependency:" \
    "$(in_root dpkg-query -W -f '${Depends}' tolvane)"
  say "ok: fontconfig finds $font with Cyrillic"

  # ---- Starting the program.
  entry=/usr/share/applications/org.example.Tolvane.desktop
  exec_line=$(sed -n 's/^Exec=//p' "$root$entry")
  # The check runs a plain command line; field codes or quoting would need a real launcher.
  [[ $exec_line =~ ^[^\ \"\'%\\]+$ ]] || die "the menu entry runs '$exec_line', not a plain path"

  app_pid=""
  # Starts a command line as the user, in a folder of the user's, with the given environment.
  start_as_user() {
    local folder=$1 command=$2
    shift 2
    chroot --userspec="$user:$user" "$root" /usr/bin/env -i HOME="$home" USER="$user" \
      LOGNAME="$user" PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 DISPLAY="$display" "$@" \
      /bin/sh -c 'cd "$1" && exec $2' sh "$folder" "$command" >"$work/program.log" 2>&1 &
    app_pid=$!
  }
  program_fail() {
    sed 's/^/  program: /' "$work/program.log" >&2
    die "$*"
  }
  wait_for_file() {
    for _ in $(seq 300); do
      [ -f "$root$1" ] && [ "$(stat -c %s "$root$1")" -eq 64 ] && return 0
      kill -0 "$app_pid" 2>/dev/null || program_fail "the program ended before writing $1"
      sleep 0.05
    done
    program_fail "no 64-byte $1 after 15 s"
  }
  wait_for_exit() {
    local status
    for _ in $(seq 300); do
      kill -0 "$app_pid" 2>/dev/null || break
      sleep 0.05
    done
    kill -0 "$app_pid" 2>/dev/null && program_fail "the program did not end within 15 s"
    wait "$app_pid" && status=0 || status=$?
    app_pid=""
    [ "$status" -eq 0 ] || program_fail "exit status $status"
  }
  # One start: how, the folder it starts in, the command, where the settings must appear, how it
  # is closed, and the environment beyond the usual.
  run_once() {
    local how=$1 folder=$2 command=$3 settings=$4 close=$5 window
    shift 5
    rm -f "$root$settings"
    start_as_user "$folder" "$command" "$@"
    window=$("$xdrive" find "$title" 60000) || program_fail "$how: no window titled '$title'"
    wait_for_file "$settings"
    case $close in
      window) "$xdrive" close "$window" ;;
      SIGTERM) kill -TERM "$app_pid" ;;
    esac
    wait_for_exit
    say "ok: $how: window $(printf '0x%x' "$window") shown, $settings written," \
      "closed with $close, exit status 0"
  }

  say "== Starting the installed program: $exec_line"
  run_once "menu entry" "$home" "$exec_line" "$home/.config/tolvane/Tolvane.ini" window
  [ ! -e "$root$home/Tolvane.ini" ] || die "the menu entry left Tolvane.ini in the home folder"
  [ "$(stat -c %a "$root$home/.config/tolvane")" = 700 ] || die "the configuration folder is open"
  mkdir -p "$root$home/my settings"
  chown "$(stat -c %u:%g "$root$home")" "$root$home/my settings"
  run_once "menu entry, XDG_CONFIG_HOME=\"$home/my settings\"" "$home" "$exec_line" \
    "$home/my settings/tolvane/Tolvane.ini" SIGTERM XDG_CONFIG_HOME="$home/my settings"
  mkdir -p "$root$home/films"
  chown "$(stat -c %u:%g "$root$home")" "$root$home/films"
  run_once "terminal in ~/films" "$home/films" tolvane "$home/films/Tolvane.ini" window
  [ "$(find "$root$home" -name Tolvane.ini | wc -l)" -eq 3 ] ||
    die "Tolvane.ini elsewhere too: $(cd "$root$home" && find . -name Tolvane.ini)"

  # ---- Removing it.
  say "== apt-get remove tolvane, then purge"
  # Paths of the package that stay must belong to another package too.
  leftovers() {
    local path
    while read -r path; do
      [ "$path" = /. ] && continue
      [ -e "$root$path" ] || [ -L "$root$path" ] || continue
      if [ -d "$root$path" ] && [ ! -L "$root$path" ] &&
        in_root dpkg-query -S "$path" >/dev/null 2>&1; then
        continue
      fi
      say "$path"
    done <"$work/package-paths.txt"
  }
  apt_in_root remove tolvane
  left=$(leftovers)
  [ -z "$left" ] || die "after apt-get remove, these paths of the package remain: $left"
  # With no configuration files to keep, dpkg forgets a removed package at once.
  status=$(in_root dpkg-query -W -f '${Status}' tolvane 2>/dev/null) || status="not known to dpkg"
  say "ok: apt-get remove: of the package's $(grep -c . "$work/package-paths.txt") paths only" \
    "folders that other packages share remain; tolvane is $status"
  logged_in_root dpkg-purge dpkg --purge tolvane
  apt_in_root autoremove --purge
  left=$(leftovers)
  [ -z "$left" ] || die "after apt-get purge, these paths of the package remain: $left"
  in_root dpkg-query -W tolvane >/dev/null 2>&1 && die "dpkg still knows tolvane after the purge"

  snapshot >"$work/after.txt"
  diff "$work/before.txt" "$work/after.txt" >"$work/root.diff" || true
  changed=$(grep -c '^[<>]' "$work/root.diff" || true)
  if grep -i tolvane "$work/root.diff" >&2; then
    die "paths named after the program differ between before and after"
  fi
  say "ok: apt-get purge and autoremove: of the $(wc -l <"$work/before.txt") paths outside /home," \
    "/tmp, /var/cache, /var/lib/apt and /var/log, $changed differ, none of them the package's"
  sed -n 's/^\([<>]\) \.\(.*\)/  \1 \2/p' "$work/root.diff" | head -n 20
  say "  (the settings files stay, as users' files do:" \
    "$(cd "$root$home" && find . -name Tolvane.ini | sort | tr '\n' ' '))"
  exit 0
fi

# ---------------------------------------------------------------------------------------------
# Outside: the minimal root, the display, and the namespace for the rest.
[ $# -eq 2 ] || die "usage: $0 PACKAGE.deb XDRIVE"
deb=$(readlink -f "$1")
xdrive=$(readlink -f "$2")
[ -f "$deb" ] || die "no package $1"
[ -x "$xdrive" ] || die "no X driver $2"
[ "$(id -u)" -eq 0 ] || die "making a Debian root and changing into it needs root"

# The first mirror that this machine's apt takes the suite from, or Debian's own.
mirror_for() {
  local suite=$1 found
  found=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null | awk -v suite="$suite" '
    BEGIN { RS = ""; FS = "\n" }
    {
      uris = ""; suites = ""; types = ""; enabled = "yes"
      for (i = 1; i <= NF; i++) {
        if ($i ~ /^#/) continue
        split($i, kv, /:[ \t]*/)
        value = substr($i, length(kv[1]) + 2); sub(/^[ \t]+/, "", value)
        if (kv[1] == "URIs") uris = value
        else if (kv[1] == "Suites") suites = value
        else if (kv[1] == "Types") types = value
        else if (kv[1] == "Enabled") enabled = value
      }
      if (enabled == "no" || types !~ /(^|[ \t])deb([ \t]|$)/) next
      n = split(suites, s, /[ \t]+/)
      for (j = 1; j <= n; j++) if (s[j] == suite) { split(uris, u, /[ \t]+/); print u[1]; exit }
    }')
  if [ -z "$found" ]; then
    found=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
      sed -n 's/^deb[ \t]\+\(\[[^]]*\][ \t]\+\)\{0,1\}\([^ \t]\+\)[ \t]\+\([^ \t]\+\).*/\2 \3/p' |
      awk -v suite="$suite" '$2 == suite { print $1; exit }')
  fi
  case $found in
    http://* | https://*) say "${found%/}" ;;
    *) say "$2" ;;
  esac
}
mirror=$(mirror_for "$suite" http://deb.debian.org/debian)
security=$(mirror_for "$suite-security" http://deb.debian.org/debian-security)

mkdir -p "$cache"
base="$cache/$suite-minbase.tar.gz"
if [ ! -f "$base" ]; then
  say "== Making a minimal $suite root with debootstrap from $mirror (once; kept in $base)"
  fresh="$cache/root.$$"
  rm -rf --one-file-system "$fresh"
  if ! debootstrap --variant=minbase "$suite" "$fresh" "$mirror" \
    >"$cache/debootstrap.log" 2>&1; then
    tail -n 30 "$cache/debootstrap.log" >&2
    rm -rf --one-file-system "$fresh"
    die "debootstrap"
  fi
  # The packages debootstrap unpacked are of no further use.
  rm -f "$fresh"/var/cache/apt/archives/*.deb
  tar -C "$fresh" -czf "$base.part" . && mv "$base.part" "$base"
  rm -rf --one-file-system "$fresh"
fi

work=$(mktemp -d /var/tmp/tolvane-check-install.XXXXXX)
root="$work/root"
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  # The mounts were made in a namespace that is gone; never delete through one that is not.
  if awk -v root="$root" '$5 == root || index($5, root "/") == 1 { n++ } END { exit !n }' \
    /proc/self/mountinfo; then
    say "left $work in place: something is still mounted below it" >&2
  else
    rm -rf --one-file-system "$work"
  fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

say "== A fresh $suite root from $base"
mkdir "$root"
tar -C "$root" -xzf "$base"
cat >"$root/etc/apt/sources.list" <<SOURCES
deb $mirror $suite main
deb $mirror $suite-updates main
deb $security $suite-security main
SOURCES
say "ok: $(du -sh "$root" | cut -f1) root; packages from $mirror and $security"

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || die "Xvfb did not start: $(cat "$work/xvfb.log")"
display=":$(tr -d '\n' <"$work/display")"

unshare --mount --propagation private -- \
  "$0" --in-namespace "$root" "$deb" "$xdrive" "$display" "$work"
say "All install checks passed in $((SECONDS - started)) s."
