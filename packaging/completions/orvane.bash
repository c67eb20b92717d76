# bash completion for orvane                                               -*- shell-script -*-
#
# Offers, at each point of the command line, exactly the words the program accepts there:
#   orvane [-h|--help] [-V|--version] [benchmark|paper-session|help]
#   orvane benchmark [-o|--orders ORDERS] [-h|--help]
#   orvane paper-session [-h|--help]
#   orvane help [benchmark|paper-session|help]
# The value of --orders is a number: nothing is offered for it, file names included. An option
# already given is not offered again (--orders may be given only once). After a word the program
# rejects, nothing is offered.
# Installed as share/bash-completion/completions/orvane, where bash-completion loads it on demand.

_orvane() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  # Options are recorded and compared by their short form.
  local -A short_of=([--help]=-h [--version]=-V [--orders]=-o)
  local scope=top given=" " i word
  COMPREPLY=()

  # The subcommand scope, and the options already given in it, from the words before the cursor.
  # bash splits --orders=5 into three words: --orders, = and 5.
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    case $scope,$word in
      top,benchmark | top,paper-session | top,help) scope=$word given=" " ;;
      top,-h | top,--help | top,-V | top,--version | benchmark,-h | benchmark,--help | \
        paper-session,-h | paper-session,--help)
        given+="${short_of[$word]:-$word} "
        ;;
      benchmark,-o | benchmark,--orders)
        given+="-o "
        if [[ ${COMP_WORDS[i + 1]} == = ]]; then ((i++)); fi
        ((i++))
        # The cursor is on the value: a number, so there is nothing to offer.
        if ((i >= COMP_CWORD)); then return; fi
        ;;
      benchmark,-o?*) given+="-o " ;; # -o500, -o=500
      *) scope=rejected ;;            # help takes one name; any other word is an error
    esac
  done
  # The value attached to the option is being typed.
  if [[ $scope == benchmark && ($cur == -o?* || $cur == --orders=*) ]]; then return; fi

  local candidates=()
  case $scope in
    top) candidates=(benchmark paper-session help -h --help -V --version) ;;
    benchmark) candidates=(-o --orders -h --help) ;;
    paper-session) candidates=(-h --help) ;;
    help) candidates=(benchmark paper-session help) ;;
  esac
  for word in "${candidates[@]}"; do
    if [[ $word == "$cur"* && $given != *" ${short_of[$word]:-$word} "* ]]; then
      COMPREPLY+=("$word")
    fi
  done
}
complete -F _orvane orvane
