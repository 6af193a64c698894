# Bash completion for rxlogctl: its commands, its options, a file name after save and follow,
# and the read-out orders after --readout.
#   Without installing:  source ./rxlogctl.bash
#   For every shell of one account: ~/.local/share/bash-completion/completions/rxlogctl
#   For every account (as root):    /usr/share/bash-completion/completions/rxlogctl
# rxlogctl takes options before or after its command; a lone -- ends them, after which a
# word starting with - is an argument, as is a lone - (save - writes the log to standard
# output) and -9600. follow's --baud, --for, --interval and --readout take their value as the
# next word or after =.

_rxlogctl() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=""
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    local valued="--baud --for --interval --readout"
    local command="" operands=0 optionsEnded=0 i word
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        # Bash splits --wait=5 at the = sign: the = and the seconds after it belong to the
        # option; so does the word after --baud and its kind.
        if [[ $word == = || ${COMP_WORDS[i - 1]} == = ]]; then
            continue
        elif ((!optionsEnded)) && [[ " $valued " == *" ${COMP_WORDS[i - 1]} "* ]]; then
            continue
        elif ((!optionsEnded)) && [[ $word == -- ]]; then
            optionsEnded=1
        elif ((!optionsEnded)) && [[ $word == --* ]]; then
            continue
        elif [[ -z $command ]]; then
            command=$word
        else
            operands=$((operands + 1))
        fi
    done
    COMPREPLY=()
    # The value of an option: the read-out orders after --readout, else nothing to offer.
    local option=$prev
    [[ $prev == = && COMP_CWORD -gt 1 ]] && option=${COMP_WORDS[COMP_CWORD - 2]}
    [[ $cur == = ]] && option=$prev && cur=""
    if ((!optionsEnded)) && [[ $option == --readout ]]; then
        mapfile -t COMPREPLY < <(compgen -W "oldest-first ring-order" -- "$cur")
        return 0
    fi
    if [[ $cur == = || $prev == = ]] || { ((!optionsEnded)) && [[ " $valued " == *" $prev "* ]]; }; then
        return 0
    fi
    if ((!optionsEnded)) && [[ $cur == --* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "--json --wait --wait= --help --version -- --baud \
            --baud= --for --for= --interval --interval= --readout --readout= --reset \
            --timestamps" -- "$cur")
        [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null
        return 0
    fi
    if [[ -z $command ]]; then
        mapfile -t COMPREPLY < <(compgen -W "status baud mode copy reset save follow" -- "$cur")
    elif [[ $command == save || $command == follow ]] && ((operands == 0)); then
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    fi
    return 0
}
complete -F _rxlogctl rxlogctl
