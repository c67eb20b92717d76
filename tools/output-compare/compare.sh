#!/usr/bin/env bash
# Runs two builds of orvane on the same command lines and checks that they behave alike, byte for
# byte: standard output, standard error and exit status, under several colour environments. Meant
# for refactors that must not change what the user sees.
#
#   tools/output-compare/compare.sh BEFORE_BINARY AFTER_BINARY
#
# The command lines are read from command_lines.txt beside this script, one per line, written as
# shell words (quotes and $'...' escapes work, so any byte can be given). Empty lines and lines
# that start with "#" are skipped; the line "<no arguments>" stands for a bare `orvane`. A first
# word of the form argv0=NAME sets the invocation name; otherwise both binaries run as "orvane",
# whatever their file names. Standard input is empty.
#
# Figures that vary from run to run (the benchmark's wall-clock time, latency and throughput, the
# paper session's trade latency) are masked before comparing. Prints the number of matching cases
# and every difference; the exit status is 1 when anything differs, 2 on a usage problem.
set -uo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 BEFORE_BINARY AFTER_BINARY" >&2
  exit 2
fi
before="$1"
after="$2"
for binary in "$before" "$after"; do
  if [ ! -x "$binary" ]; then
    echo "$0: $binary is not an executable file" >&2
    exit 2
  fi
done
here="$(cd "$(dirname "$0")" && pwd)"
lines_file="$here/command_lines.txt"

# Each environment is a list of NAME=VALUE words given to `env -i`; "plain" sets nothing.
environments=(
  "plain|"
  "NO_COLOR=1|NO_COLOR=1"
  "CLICOLOR_FORCE=1|CLICOLOR_FORCE=1"
  "TERM=dumb|TERM=dumb"
  "CI=1|CI=1"
  "CLICOLOR=0|CLICOLOR=0"
  "NO_COLOR=1 CLICOLOR_FORCE=1|NO_COLOR=1 CLICOLOR_FORCE=1"
)

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

mask() {
  LC_ALL=C sed -E \
    -e 's/^(Total Wall-Clock Time  : ).*$/\1<time>/' \
    -e 's/^(Average Latency\/Order  : ).*$/\1<latency>/' \
    -e 's/^(Throughput             : ).*$/\1<throughput>/' \
    -e 's/(\| Latency: )[0-9]+ ns/\1<latency> ns/' \
    "$1"
}

# The names of the variables this script was given, unset in every run so that each run sees
# only its environment and PATH.
mapfile -t inherited < <(compgen -e)

# run BINARY ENV_WORDS OUT_PREFIX ARGV0 WORDS...: masked standard output to OUT_PREFIX.out,
# standard error to OUT_PREFIX.err, the exit status to OUT_PREFIX.status.
run() {
  local binary="$1" env_words="$2" out="$3" argv0="$4"
  shift 4
  (
    unset -v "${inherited[@]}" 2>/dev/null
    export PATH=/usr/bin:/bin
    for assignment in $env_words; do
      export "${assignment?}"
    done
    exec -a "$argv0" "$binary" "$@"
  ) <"/dev/null" >"$out.raw" 2>"$out.err"
  echo "$?" >"$out.status"
  mask "$out.raw" >"$out.out"
}

show_difference() {
  local what="$1" left="$2" right="$3"
  if ! cmp -s "$left" "$right"; then
    echo "  $what differs (before <, after >, shown with cat -v):"
    diff <(cat -v "$left") <(cat -v "$right") | sed 's/^/    /'
  fi
}

command_lines=0
cases=0
matched=0
differed=0
while IFS= read -r line || [ -n "$line" ]; do
  case "$line" in
    "" | "#"*) continue ;;
  esac
  words=()
  if [ "$line" != "<no arguments>" ]; then
    if ! eval "words=($line)"; then
      echo "$0: cannot read the words of: $line" >&2
      exit 2
    fi
  fi
  argv0="orvane"
  if [ ${#words[@]} -gt 0 ] && [[ "${words[0]}" == argv0=* ]]; then
    argv0="${words[0]#argv0=}"
    words=("${words[@]:1}")
  fi
  command_lines=$((command_lines + 1))
  for environment in "${environments[@]}"; do
    name="${environment%%|*}"
    env_words="${environment#*|}"
    cases=$((cases + 1))
    run "$before" "$env_words" "$scratch/before" "$argv0" "${words[@]}"
    run "$after" "$env_words" "$scratch/after" "$argv0" "${words[@]}"
    if cmp -s "$scratch/before.status" "$scratch/after.status" &&
      cmp -s "$scratch/before.err" "$scratch/after.err" &&
      cmp -s "$scratch/before.out" "$scratch/after.out"; then
      matched=$((matched + 1))
      continue
    fi
    differed=$((differed + 1))
    echo "DIFFERENT: [$name] $line"
    show_difference "standard output" "$scratch/before.out" "$scratch/after.out"
    show_difference "standard error" "$scratch/before.err" "$scratch/after.err"
    show_difference "exit status" "$scratch/before.status" "$scratch/after.status"
  done
done <"$lines_file"

echo "$command_lines command lines x ${#environments[@]} environments = $cases cases:" \
  "$matched identical, $differed different"
[ "$differed" -eq 0 ]
