#!/usr/bin/env bash
# The 32-bit Windows build's tests: its unit-test programs under 32-bit Wine (ctest preset
# windows-x86), then its tools in tmux driven by the dev build's end-to-end tests (preset
# windows-x86-e2e). Run where 32-bit programs run: tests/vm/run-x86.sh starts it here or in
# its guest. Nothing is skipped for want of 32-bit Wine: that fails. One Wine server serves
# the whole run, so no test program pays for starting one.
set -uo pipefail
cd "$(dirname "$0")/.."
export RXLOG_REQUIRE_32BIT=1
jobs=${JOBS:-2}
program=build/windows-x86/bin/rxlog.exe
prefix=$(scripts/wine.sh --prefix-of "$program")

start=$(date +%s)
# One Wine server for the whole run. Its own output would reach the console (it lists its
# objects when a test's terminal hangs up); the tests' failures say what they need. A program
# that runs first in a prefix just made has been seen to hang at its end, once the tests had
# passed: a small one runs first, and a test program that still outlives its time limit is run
# once more (a failure fails at once).
wine_start() {
    scripts/wine.sh --server "$program" >/dev/null 2>&1 || {
        echo "windows-x86-test: 32-bit Wine does not start here" >&2
        return 1
    }
    WINEARCH=win32 WINEPREFIX=$prefix WINEDEBUG=-all timeout 120 /usr/lib/wine/wine cmd /c ver \
        >/dev/null 2>&1 </dev/null
    echo "windows-x86-test: Wine ready in $(($(date +%s) - start)) s"
}
export -f wine_start
export program prefix start
scripts/phase.sh "  x86 Wine start" wine_start || exit 1
status=0
scripts/phase.sh "  x86 unit programs" ctest --preset windows-x86 -j "$jobs" \
    --repeat after-timeout:2 || status=1
scripts/phase.sh "  x86 e2e" ctest --preset windows-x86-e2e -j "$jobs" \
    --repeat after-timeout:2 || status=1
WINEPREFIX=$prefix /usr/lib/wine/wineserver -k 2>/dev/null
exit $status
