# Test driver: prints, for each command line read from standard input, the sorted matches that
# the zsh completion in the directory $1 offers at the end of that line, on one line separated by
# spaces. Runs one interactive zsh in a pseudo-terminal, types each line and a Tab into it, and
# captures every match as the completion system adds it.
zmodload zsh/zpty

dir=$1
zpty shell zsh -f -i
zpty -w shell "PS1=''; fpath=(${(q)dir} \$fpath); autoload -Uz compinit; compinit -u -D"
# Report each match added by a completion function; calls that only collect matches (-O, -A, -D)
# are passed through. The markers are spelt in two halves so that the shell's echo of these
# definitions never contains them.
zpty -w shell 'compadd() {
  if [[ ${@[1,(i)(-|--)]} == *-(O|A|D)\ * ]]; then builtin compadd "$@"; return; fi
  local -a found; builtin compadd -O found "$@"; print -rl -- "<""match>"${^found}
  builtin compadd "$@"
}'
zpty -w shell 'complete-and-mark() { zle complete-word; print -r -- "<""done>"; }'
zpty -w shell 'zle -N complete-and-mark; bindkey "^I" complete-and-mark'

while IFS= read -r line; do
  zpty -n -w shell "$line"$'\t'
  output=
  until [[ $output == *'<done>'* ]]; do
    zpty -r -t shell chunk || { sleep 0.01; continue; }
    output+=$chunk
  done
  # The captured matches, then an empty line buffer for the next command line (Ctrl-U).
  matches=()
  for row in ${(f)output//$'\r'}; do
    [[ $row == *'<match>'* ]] && matches+=(${row##*<match>})
  done
  matches=(${(ou)matches})
  print -r -- "${matches[*]}"
  zpty -n -w shell $'\x15'
done
zpty -d shell
