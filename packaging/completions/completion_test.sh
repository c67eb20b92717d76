#!/usr/bin/env bash
# Checks one shell's completion of orvane: the file parses, the words offered for a table of
# partial command lines are exactly the expected ones (no file names anywhere), and, given the
# program, every subcommand and option that its help screens list is offered where it belongs.
#
#   completion_test.sh bash|zsh|fish COMPLETION_FILE [ORVANE]
#
# Exits 77 (skipped) when the shell is not installed. The zsh completion runs in a real
# interactive zsh (zsh_complete.zsh); bash's is called the way bash calls it, with COMP_WORDS
# split as readline splits them; fish's through `complete -C`.
set -euo pipefail

shell=$1
completion_file=$(realpath "$2")
orvane=${3:+$(realpath "$3")}
here=$(dirname "$(realpath "$0")")

if ! command -v "$shell" >/dev/null; then
  echo "$shell is not installed: skipped"
  exit 77
fi
"$shell" -n "$completion_file"

# Completes in a directory that holds files whose names fit the partial words, so that a file
# name offered anywhere shows up as an unexpected word.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
touch "$scratch/b-file" "$scratch/p-file" "$scratch/5-file" "$scratch/-o-file"
cd "$scratch"

# Splits a command line into COMP_WORDS as readline does: at blanks, and "=" as a word of its own.
bash_complete_line() {
  local line=$1 word="" k c
  COMP_WORDS=()
  for ((k = 0; k < ${#line}; k++)); do
    c=${line:k:1}
    if [[ $c == " " || $c == "=" ]]; then
      if [[ -n $word ]]; then COMP_WORDS+=("$word"); fi
      word=""
      if [[ $c == "=" ]]; then COMP_WORDS+=("="); fi
    else
      word+=$c
    fi
  done
  # The word under the cursor: the partial word, or "=" right after it, or an empty word.
  if [[ -z $word && $line == *= ]]; then
    word="="
    unset 'COMP_WORDS[${#COMP_WORDS[@]}-1]'
  fi
  COMP_WORDS+=("$word")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMPREPLY=()
  _orvane orvane "$word" "${COMP_WORDS[COMP_CWORD - 1]}"
  echo "${COMPREPLY[*]}"
}

# Prints, for each command line on standard input, the words offered at its end on one line.
complete_lines() {
  case $shell in
    bash)
      (
        # shellcheck source=/dev/null
        source "$completion_file"
        while IFS= read -r line; do bash_complete_line "$line"; done
      )
      ;;
    fish)
      fish --no-config -c "source $(printf '%q' "$completion_file")
        while read -l line
          echo (complete -C \$line | string replace -r '\t.*' '')
        end"
      ;;
    zsh) zsh -f "$here/zsh_complete.zsh" "$(dirname "$completion_file")" ;;
  esac
}

# The words of $1, sorted and separated by single spaces.
sorted_words() {
  local words
  read -ra words <<<"$1"
  if ((${#words[@]} > 0)); then
    mapfile -t words < <(printf '%s\n' "${words[@]}" | LC_ALL=C sort -u)
  fi
  echo "${words[*]}"
}

failures=0
passes=0
# check LINE... EXPECTED: the completions of the lines, in order, equal EXPECTED (lines).
check_lines() {
  local -n lines=$1 expected=$2
  local actual i
  mapfile -t actual < <(printf '%s\n' "${lines[@]}" | complete_lines)
  for i in "${!lines[@]}"; do
    local got want
    got=$(sorted_words "${actual[i]-}")
    want=$(sorted_words "${expected[i]}")
    if [[ $got == "$want" ]]; then
      passes=$((passes + 1))
    else
      failures=$((failures + 1))
      printf '%s: "%s" offered [%s], expected [%s]\n' "$shell" "${lines[i]}" "$got" "$want" >&2
    fi
  done
}

# bash: only the function decides, with no default completion (file names) behind it.
if [[ $shell == bash ]]; then
  # shellcheck source=/dev/null
  registration=$(source "$completion_file" && complete -p orvane)
  if [[ $registration != "complete -F _orvane orvane" ]]; then
    failures=$((failures + 1))
    echo "bash: registered as \"$registration\", expected \"complete -F _orvane orvane\"" >&2
  fi
fi

# Partial command line | the words offered. The same in every shell.
table=(
  "orvane b|benchmark"
  "orvane p|paper-session"
  "orvane h|help"
  "orvane x|"
  "orvane -|-h --help -V --version"
  "orvane --|--help --version"
  "orvane --v|--version"
  "orvane -V -|-h --help"
  "orvane --help -|-V --version"
  "orvane help |benchmark paper-session help"
  "orvane help p|paper-session"
  "orvane help benchmark |"
  "orvane help help |"
  "orvane benchmark -|-o --orders -h --help"
  "orvane benchmark --|--orders --help"
  "orvane benchmark -o |"
  "orvane benchmark -o 5|"
  "orvane benchmark --orders |"
  "orvane benchmark --orders=|"
  "orvane benchmark --orders=5|"
  "orvane benchmark -o5|"
  "orvane benchmark -o 5 -|-h --help"
  "orvane benchmark -o5 -|-h --help"
  "orvane benchmark --orders 5 -|-h --help"
  "orvane benchmark --orders=5 -|-h --help"
  "orvane benchmark -h -|-o --orders"
  "orvane -h benchmark -|-o --orders -h --help"
  "orvane benchmark --v|"
  "orvane benchmark 5 -|"
  "orvane benchmark -- -|"
  "orvane paper-session -|-h --help"
  "orvane paper-session --o|"
  "orvane bogus -|"
  "orvane -- b|"
)
# Where the word under the cursor is empty, each shell follows its own custom: bash offers every
# word accepted there, zsh and fish the subcommands, and options once a "-" is typed (zsh also
# where nothing else fits).
case $shell in
  bash) table+=("orvane |benchmark paper-session help -h --help -V --version"
                "orvane benchmark |-o --orders -h --help") ;;
  zsh) table+=("orvane |benchmark paper-session help" "orvane benchmark |-o --orders -h --help") ;;
  fish) table+=("orvane |benchmark paper-session help" "orvane benchmark |") ;;
esac
# shellcheck disable=SC2034 # read by check_lines through a name reference
table_lines=("${table[@]%%|*}")
# shellcheck disable=SC2034
table_expected=("${table[@]#*|}")
check_lines table_lines table_expected

# The program's own help screens name the subcommands and each command's options: the
# completion offers exactly those.
section_names() { # SECTION: the first word of each entry, or the option names of each entry
  awk -v section="$1:" '
    $0 == section { inside = 1; next }
    inside && /^$/ { exit }
    inside && section == "Commands:" { print $1 }
    inside && section == "Options:" {
      for (i = 1; i <= NF; i++) if ($i ~ /^-/) { sub(/,$/, "", $i); print $i } else break
    }'
}
if [[ -n $orvane ]]; then
  help_screen() { NO_COLOR=1 "$orvane" "$@" --help; }
  commands=$(help_screen | section_names Commands | tr '\n' ' ')
  drift_lines=("orvane help " "orvane -")
  drift_expected=("$commands" "$(help_screen | section_names Options | tr '\n' ' ')")
  for command in $commands; do
    [[ $command == help ]] && continue
    drift_lines+=("orvane $command -")
    drift_expected+=("$(help_screen "$command" | section_names Options | tr '\n' ' ')")
  done
  check_lines drift_lines drift_expected
fi

if ((failures > 0)); then
  echo "$shell completion: $failures of $((passes + failures)) checks failed"
  exit 1
fi
echo "$shell completion: all $passes checks passed"
