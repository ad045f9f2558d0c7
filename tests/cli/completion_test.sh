#!/usr/bin/env bash
# The bash completion of the terminal commands, run by bash-completion itself: each line is split
# into words as bash splits it (":" and "=" are words of their own), the completion runs as bash
# runs it, and what it offers is compared.
#
#   completion_test.sh BASH_COMPLETION COMPLETION_FILE TOLVANE
#
# The commands and options it offers are those that the program's help lists, which it makes from
# its table of commands.
set -uo pipefail
program=$3

# shellcheck source=/dev/null
source "$1" || { echo "FAIL: cannot load bash-completion from $1" >&2; exit 1; }
# shellcheck source=/dev/null
source "$2" || { echo "FAIL: cannot load $2" >&2; exit 1; }

failures=0
# expect "LINE" "EXPECTED OFFERS" WORD...: the words are bash's split of LINE, the cursor at its end.
expect() {
  local line=$1 want=$2
  shift 2
  COMP_LINE=$line COMP_POINT=${#line} COMP_WORDS=("$@") COMP_CWORD=$(($# - 1))
  COMPREPLY=()
  _tolvane tolvane "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  local got="${COMPREPLY[*]}"
  if [ "$got" != "$want" ]; then
    echo "FAIL: '$line' offers '$got', expected '$want'" >&2
    failures=$((failures + 1))
  fi
}

# The commands in the general help's usage lines, and each command's options in its own help, in
# the order listed.
commands=$("$program" --help | sed -n 's/^ *\(Usage:\|or:\) *tolvane \([a-z-]*\) .*/\2/p' |
  grep -v '^$' | tr '\n' ' ')
commands=${commands% }
[ -n "$commands" ] || { echo "FAIL: no commands in $program --help" >&2; exit 1; }
expect "tolvane " "$commands --help --version" tolvane ""
for command in $commands; do
  options=$("$program" "$command" --help | sed -n 's/^  \(-h, \)\{0,1\}\(--[a-z-]*\).*/\2/p' |
    tr '\n' ' ')
  options=${options% }
  [[ $options == *--help ]] || { echo "FAIL: $command --help lists '$options'" >&2; exit 1; }
  expect "tolvane $command " "$options" tolvane "$command" ""
  expect "tolvane $command --" "$options" tolvane "$command" --
done
expect "tolvane d" "disk-space" tolvane d
expect "tolvane --v" "--version" tolvane --v
expect "tolvane disk-space --length 90 --" "--length --seconds --video --audio --help" \
  tolvane disk-space --length 90 --
expect "tolvane video-rate --media " "1 2 3 4" tolvane video-rate --media ""
expect "tolvane video-rate --container " "mp4 mkv webm" tolvane video-rate --container ""
expect "tolvane video-rate --container=m" "mp4 mkv" tolvane video-rate --container = m
expect "tolvane video-rate --seconds " "" tolvane video-rate --seconds ""
expect "tolvane video-rate --fps 30000/" "" tolvane video-rate --fps 30000/
expect "tolvane video-rate --media=" "1 2 3 4" tolvane video-rate --media = ""
expect "tolvane video-rate --length " "" tolvane video-rate --length ""
expect "tolvane video-rate --length 1:" "" tolvane video-rate --length 1 :
expect "tolvane frame-height --aspect " "1.25 1.33 4:3 1.50 1.78 16:9 1.80 1.85 2.00 2.35" \
  tolvane frame-height --aspect ""
expect "tolvane frame-height --aspect 1.8" "1.80 1.85" tolvane frame-height --aspect 1.8
expect "tolvane frame-height --aspect 16" "16:9" tolvane frame-height --aspect 16
# After "16:" bash replaces only what follows the colon.
expect "tolvane frame-height --aspect 16:" "9" tolvane frame-height --aspect 16 :
expect "tolvane frame-height --width 720 --aspect=4:" "3" \
  tolvane frame-height --width 720 --aspect = 4 :

complete -p tolvane >/dev/null 2>&1 || { echo "FAIL: no completion for tolvane" >&2; failures=$((failures + 1)); }
[ "$failures" -eq 0 ] || exit 1
echo "ok: the completion offers what each line needs"
