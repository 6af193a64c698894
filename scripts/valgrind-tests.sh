#!/usr/bin/env bash
# The unit-test programs listed in LIST (one path a line), each whole under Valgrind's
# memcheck, JOBS at a time: no error and no lost block. Each program's output is shown only
# when it fails, so programs run side by side do not mix their lines.
#
# The board's register window is served from a fault handler that reads the faulting
# instruction's registers, so Valgrind keeps them all exact at memory accesses.
#
#     valgrind-tests.sh LIST JOBS
set -euo pipefail
cd "$(dirname "$0")/.."
list=$1
jobs=$2

one() {
    local output
    if output=$(valgrind -q --error-exitcode=1 --leak-check=full \
        --errors-for-leak-kinds=definite,indirect --suppressions=tests/valgrind.supp \
        --vex-iropt-register-updates=allregs-at-mem-access "$1" --gtest_brief=1 2>&1); then
        echo "valgrind $1: clean"
    else
        echo "valgrind $1: FAILED"
        echo "$output"
        return 1
    fi
}
export -f one
# xargs ends with status 123 when any program failed.
xargs -P "$jobs" -I {} bash -c 'one "$1"' _ {} <"$list"
