# Bash completion for rxlogctl: its commands, its options, and a file name after save.
#   Without installing:  source ./rxlogctl.bash
#   For every shell of one account: ~/.local/share/bash-completion/completions/rxlogctl
#   For every account (as root):    /usr/share/bash-completion/completions/rxlogctl
# rxlogctl takes options before or after its command; a lone -- ends them, after which a
# word starting with - is an argument, as is a lone - (save - writes the log to standard
# output) and -9600.

_rxlogctl() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=""
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    local command="" operands=0 optionsEnded=0 i word
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        # Bash splits --wait=5 at the = sign: the = and the seconds after it belong to the
        # option.
        if [[ $word == = || ${COMP_WORDS[i - 1]} == = ]]; then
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
    # The seconds of --wait=: nothing to offer.
    if [[ $cur == = || $prev == = ]]; then
        return 0
    fi
    if ((!optionsEnded)) && [[ $cur == --* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "--json --wait --wait= --help --version --" -- "$cur")
        [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null
        return 0
    fi
    if [[ -z $command ]]; then
        mapfile -t COMPREPLY < <(compgen -W "status baud mode copy reset save" -- "$cur")
    elif [[ $command == save && $operands -eq 0 ]]; then
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    fi
    return 0
}
complete -F _rxlogctl rxlogctl
