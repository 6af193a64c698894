#!/usr/bin/env bash
# One phase of `make test`, timed: runs COMMAND and, when RXLOG_PHASES names a file, adds a
# line "NAME<tab>seconds<tab>status" to it, so the run can end with a table of where its time
# went. The status is the command's. A NAME that starts with blanks is a part of the phase
# above it (the 32-bit guest's boot, Wine's start and test runs): shown, not added to the total.
#
#     phase.sh NAME COMMAND [ARGUMENTS...]
#     phase.sh --table FILE     prints the table of the phases FILE holds, and the total
set -uo pipefail

if [ "${1:-}" = --table ]; then
    [ -f "$2" ] || exit 0
    awk -F '\t' '
        BEGIN { printf "\n%-44s %8s  %s\n", "make test phase", "seconds", "result" }
        {
            printf "%-44s %8d  %s\n", $1, $2, ($3 == 0 ? "passed" : "FAILED (" $3 ")")
            if ($1 !~ /^ /) total += $2
        }
        END { printf "%-44s %8d  (%d min %d s)\n", "all phases", total, total / 60, total % 60 }
    ' "$2"
    exit 0
fi

name=$1
shift
start=$(date +%s)
"$@"
status=$?
if [ -n "${RXLOG_PHASES:-}" ]; then
    printf '%s\t%d\t%d\n' "$name" $(($(date +%s) - start)) $status >>"$RXLOG_PHASES"
fi
exit $status
