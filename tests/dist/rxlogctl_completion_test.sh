#!/usr/bin/env bash
# rxlogctl's bash completion, sourced into this shell and called as bash calls it: the words
# of the command line in COMP_WORDS, the word being completed in COMP_CWORD. Each case
# gives the words (the last is the one being completed) and the replies expected, sorted.
# File names come from a scratch folder made here. Given rxlogctl's argument reader, the
# commands of its table and the options it takes must be the ones completed, so that a
# command added there is not left out here.
#   tests/dist/rxlogctl_completion_test.sh <rxlogctl.bash> [<app/rxlogctl/ctl_arguments.cpp>]
set -uo pipefail

completion=$(realpath "$1")
arguments=${2:+$(realpath "$2")}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/runs"
: >"$scratch/run42.log"
: >"$scratch/board.img"
cd "$scratch" || exit 1

# shellcheck source=/dev/null
source "$completion" || {
    echo "FAILED: cannot source $completion"
    exit 1
}
[[ $(complete -p rxlogctl 2>/dev/null) == "complete -F _rxlogctl rxlogctl" ]] || {
    echo "FAILED: $completion does not register _rxlogctl for rxlogctl"
    exit 1
}

failures=0
# check "<expected replies, sorted, one blank between>" <word>...
check() {
    local expected=$1
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMPREPLY=()
    _rxlogctl
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd' ')
    if [[ $got != "$expected" ]]; then
        echo "FAILED: rxlogctl ${*:2} -> '$got', expected '$expected'"
        failures=$((failures + 1))
    fi
}

check "baud copy follow mode reset save status" rxlogctl ""
check "reset" rxlogctl re
check "save status" rxlogctl s
check "follow" rxlogctl f
check "--json" rxlogctl --j
check "--wait --wait=" rxlogctl --wa
check "--help" rxlogctl status --h
check "baud copy follow mode reset save status" rxlogctl --json ""
check "run42.log runs" rxlogctl follow ru
check "run42.log" rxlogctl --baud 115200 follow run4
check "" rxlogctl follow run42.log --for ""
check "oldest-first ring-order" rxlogctl follow x --readout ""
check "ring-order" rxlogctl follow x --readout = r
check "--readout --readout= --reset" rxlogctl follow x --re
check "status" rxlogctl --wait = 5 st
check "board.img run42.log runs" rxlogctl save ""
check "run42.log runs" rxlogctl --json save ru
check "run42.log" rxlogctl save run4
check "" rxlogctl save run42.log ""
check "" rxlogctl status ""
check "" rxlogctl baud ""
check "" rxlogctl --wait = ""
check "" rxlogctl -- --j

if [[ -n $arguments ]]; then
    # {"status", 0, 0, ...} rows of the command table; word == "--json", word == "--" (the end
    # of the options) and word.rfind("--wait=", 0) for the options, and each of ValueOptions
    # (follow's options with a value) alone and with "=".
    commands=$(grep -oE '^ *\{"[a-z]+", [0-9]' "$arguments" | grep -oE '[a-z]+' | LC_ALL=C sort |
        paste -sd' ')
    options=$(grep -oE 'word( ==|\.rfind\() *"--[a-z=]*"' "$arguments" | grep -oE -- '--[a-z=]*' |
        cat - <(grep -E 'ValueOptions\[\] = ' "$arguments" | grep -oE -- '--[a-z]+' |
            sed 'p; s/$/=/') | LC_ALL=C sort -u | paste -sd' ')
    [[ -n $commands && -n $options ]] || {
        echo "FAILED: no commands or options found in $arguments"
        failures=$((failures + 1))
    }
    check "$commands" rxlogctl ""
    check "$options" rxlogctl --
    check "$options" rxlogctl save x --
fi

if ((failures > 0)); then
    echo "$failures case(s) failed"
    exit 1
fi
echo "all cases pass"
