# fish completion for orvane.
#
# Offers, at each point of the command line, exactly the words the program accepts there:
#   orvane [-h|--help] [-V|--version] [benchmark|paper-session|help]
#   orvane benchmark [-o|--orders ORDERS] [-h|--help]
#   orvane paper-session [-h|--help]
#   orvane help [benchmark|paper-session|help]
# The value of --orders is a number: nothing is offered for it. An option already given is not
# offered again (--orders may be given only once). After a word the program rejects, nothing is
# offered. Installed as share/fish/vendor_completions.d/orvane.fish.

# Prints the scope of the word being completed (top, benchmark, paper-session, help, or rejected
# after a word the program does not accept there), then the short forms of the options already
# given in that scope, one per line.
function __orvane_state
    set -l scope top
    set -l given
    set -l value_follows 0
    for word in (commandline -opc)[2..-1]
        if test $value_follows -eq 1
            set value_follows 0
            continue
        end
        switch "$scope,$word"
            case top,benchmark top,paper-session top,help
                set scope $word
                set given
            case top,-h top,--help benchmark,-h benchmark,--help \
                paper-session,-h paper-session,--help
                set -a given -h
            case top,-V top,--version
                set -a given -V
            case benchmark,-o benchmark,--orders
                set -a given -o
                set value_follows 1
            case 'benchmark,-o?*' 'benchmark,--orders=*'
                set -a given -o
            case '*'
                set scope rejected
        end
    end
    printf '%s\n' $scope $given
end

# True when the word being completed can be a subcommand name.
function __orvane_takes_subcommand
    contains -- (__orvane_state)[1] top help
end

# True when the option (by its short form) is accepted in the current scope and not given yet.
function __orvane_takes_option -a option
    set -l state (__orvane_state)
    contains -- $option $state[2..-1]; and return 1
    contains -- $state[1],$option top,-h top,-V benchmark,-o benchmark,-h paper-session,-h
end

complete -c orvane -f

complete -c orvane -n __orvane_takes_subcommand -a benchmark \
    -d 'Run institutional sub-microsecond limit order book benchmark'
complete -c orvane -n __orvane_takes_subcommand -a paper-session \
    -d 'Launch interactive paper trading session with INR 10,00,000 virtual capital'
complete -c orvane -n __orvane_takes_subcommand -a help \
    -d 'Print this message or the help of the given subcommand(s)'

complete -c orvane -n '__orvane_takes_option -o' -s o -l orders -x \
    -d 'Number of orders to time (default 100000)'
complete -c orvane -n '__orvane_takes_option -h' -s h -l help -d 'Print help'
complete -c orvane -n '__orvane_takes_option -V' -s V -l version -d 'Print version'
