#!/usr/bin/env bash
# The bash completion of the terminal commands, run by bash-completion itself: each line is split
# into words as bash splits it (":" and "=" are words of their own), the completion runs as bash
# runs it, and what it offers is compared.
#
#   completion_test.sh BASH_COMPLETION COMPLETION_FILE COMMAND_TABLE
#
# What each line must offer comes from the table the program reads its command lines by, which
# COMMAND_TABLE prints (tests/cli/table_main.cpp): the commands, each one's options, and the
# values of the options that take one of a list. A command, an option or a value added to the
# table and not to the completion fails here, and so does one the completion offers that the
# table does not have.
set -uo pipefail
table_program=$3

# shellcheck source=/dev/null
source "$1" || { echo "FAIL: cannot load bash-completion from $1" >&2; exit 1; }
# shellcheck source=/dev/null
source "$2" || { echo "FAIL: cannot load $2" >&2; exit 1; }
complete -p tolvane >/dev/null 2>&1 || { echo "FAIL: $2 sets no completion for tolvane" >&2; exit 1; }

table=$("$table_program") || { echo "FAIL: $table_program printed no table" >&2; exit 1; }

failures=0 checked=0
# The words given, sorted, on one line: what is offered is compared as a set.
sorted() { printf '%s\n' "$@" | sed '/^$/d' | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//'; }

# expect "LINE" "EXPECTED OFFERS" WORD...: the words are bash's split of LINE, the cursor at its end.
expect() {
  local line=$1 want
  want=$(sorted $2)
  shift 2
  COMP_LINE=$line COMP_POINT=${#line} COMP_WORDS=("$@") COMP_CWORD=$(($# - 1))
  COMPREPLY=()
  _tolvane tolvane "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  local got
  got=$(sorted "${COMPREPLY[@]}")
  checked=$((checked + 1))
  if [ "$got" != "$want" ]; then
    echo "FAIL: '$line' offers '$got', expected '$want'" >&2
    failures=$((failures + 1))
  fi
}

# Those of the words that start with a prefix.
starting() {
  local prefix=$1 word
  shift
  for word in "$@"; do [[ $word == "$prefix"* ]] && printf '%s ' "$word"; done
}

read -r -a program <<<"$(sed -n 's/^program //p' <<<"$table")"
mapfile -t command_lines < <(sed -n 's/^command //p' <<<"$table")
[ ${#program[@]} -gt 0 ] && [ ${#command_lines[@]} -gt 0 ] ||
  { echo "FAIL: no commands in the table: $table" >&2; exit 1; }

commands=() program_words=()
for line in "${command_lines[@]}"; do commands+=("${line%% *}"); done
for option in "${program[@]}"; do program_words+=("--$option"); done

# The program's first word: a command or one of its own options, also begun.
first_words=("${commands[@]}" "${program_words[@]}")
expect "tolvane " "${first_words[*]}" tolvane ""
for word in "${first_words[@]}"; do
  begun=${word:0:$((${#word} > 3 ? 3 : 1))}
  expect "tolvane $begun" "$(starting "$begun" "${first_words[@]}")" tolvane "$begun"
done

for line in "${command_lines[@]}"; do
  read -r -a words <<<"$line"
  command=${words[0]}
  options=()
  for option in "${words[@]:1}"; do options+=("--$option"); done
  options+=(--help)
  expect "tolvane $command " "${options[*]}" tolvane "$command" ""
  expect "tolvane $command --" "${options[*]}" tolvane "$command" --
  # After an option and its value, every option again.
  first=${options[0]}
  expect "tolvane $command $first 1 --" "${options[*]}" tolvane "$command" "$first" 1 --
done

# Each option's value: the values of its list, whole, begun and after a colon, or nothing for a
# value of the user's own.
while read -r _ command option _ choices; do
  read -r -a choices <<<"$choices"
  expect "tolvane $command --$option " "${choices[*]}" tolvane "$command" "--$option" ""
  expect "tolvane $command --$option=" "${choices[*]}" tolvane "$command" "--$option" = ""
  if [ ${#choices[@]} -eq 0 ]; then
    expect "tolvane $command --$option 1" "" tolvane "$command" "--$option" 1
    expect "tolvane $command --$option 1:" "" tolvane "$command" "--$option" 1 :
    continue
  fi
  for choice in "${choices[@]}"; do
    if [[ $choice == *:* ]]; then
      # Bash replaces only what follows the colon.
      before=${choice%%:*}
      after=()
      for other in $(starting "$before:" "${choices[@]}"); do after+=("${other#*:}"); done
      expect "tolvane $command --$option $before:" "${after[*]}" \
        tolvane "$command" "--$option" "$before" :
      expect "tolvane $command --$option=$before:" "${after[*]}" \
        tolvane "$command" "--$option" = "$before" :
    elif [ ${#choice} -gt 1 ]; then
      begun=${choice:0:$((${#choice} - 1))}
      expect "tolvane $command --$option $begun" "$(starting "$begun" "${choices[@]}")" \
        tolvane "$command" "--$option" "$begun"
    fi
  done
done < <(grep '^value ' <<<"$table")

[ "$failures" -eq 0 ] || exit 1
echo "ok: the completion offers what the command table has, $checked lines"
