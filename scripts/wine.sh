#!/usr/bin/env bash
# Runs a Windows program of the cross builds under Wine, quietly, in the project's own Wine
# prefix for the program's processor: build/wine for x86-64 programs (wine64), build/wine32
# for 32-bit ones (wine32, a 32-bit prefix), unless WINEPREFIX is set. The prefix is made on
# first use; several programs started at once wait for each other until it exists.
#   wine.sh program.exe [arguments]    runs the program
#   wine.sh --prefix-of program.exe    prints the prefix the program would run in
#   wine.sh --check program.exe        whether the program can run here (status 0, or 77)
#   wine.sh --server program.exe       makes the prefix and keeps one Wine server running in
#                                      it (until `wineserver -k`): each program started after
#                                      saves the server's start, dear under emulation
# A machine whose kernel runs 64-bit programs only (no IA-32 emulation: an i386 program fails
# with "Exec format error", as on some virtual machines) cannot run 32-bit Wine: a 32-bit
# program then ends with status 77 and a line that says so, which the tests count as skipped;
# with RXLOG_REQUIRE_32BIT set (where the 32-bit build must be tested) it fails instead.
set -euo pipefail
CannotRun32Bit=77
[ -z "${RXLOG_REQUIRE_32BIT:-}" ] || CannotRun32Bit=1
here=$(cd "$(dirname "$0")" && pwd)
show_prefix=
check=
serve=
case "${1:-}" in
--prefix-of) show_prefix=1 ;;
--check) check=1 ;;
--server) serve=1 ;;
esac
[ -z "$show_prefix$check$serve" ] || shift

# The processor a program is built for: the machine field of its PE header (14Ch is 32-bit x86).
machine() {
    local header
    header=$(od -An -tu4 -j60 -N4 "$1" 2>/dev/null | tr -d ' ') || return 0
    [ -n "$header" ] && od -An -tx2 -j$((header + 4)) -N2 "$1" 2>/dev/null | tr -d ' '
}

# A program may be named by its Windows path on drive Z:, which is this machine's root.
program=${1:-}
case "$program" in [Zz]:\\*)
    program=${program:2}
    program=${program//\\//}
    ;;
esac
if [ -f "$program" ] && [ "$(machine "$program")" = 014c ]; then
    export WINEARCH=win32
    export WINEPREFIX=${WINEPREFIX:-$here/../build/wine32}
    wine=/usr/lib/wine/wine
else
    export WINEPREFIX=${WINEPREFIX:-$here/../build/wine}
    wine=$(command -v wine || echo /usr/lib/wine/wine64)
fi
if [ "${WINEARCH:-}" = win32 ] && [ -z "$show_prefix" ]; then
    if [ ! -x "$wine" ]; then
        echo "wine.sh: 32-bit Wine ($wine, package wine32:i386) is missing: make packages" >&2
        exit 1
    fi
    if ! "$wine" --version >/dev/null 2>&1; then
        echo "wine.sh: this machine cannot run 32-bit programs ($wine does not start)" >&2
        exit $CannotRun32Bit
    fi
fi
if [ -n "$show_prefix" ]; then
    echo "$WINEPREFIX"
    exit 0
fi
[ -z "$check" ] || exit 0
export WINEDEBUG=${WINEDEBUG:--all}
# No Wine desktop integration, no Gecko or Mono installers on a machine without a display, and
# no debugger started for a program that crashes: it ends with its exception code.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d}
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    (
        flock 9
        [ -f "$WINEPREFIX/system.reg" ] || "$wine" wineboot -i >/dev/null 2>&1 || true
        "${wine%/*}/wineserver" -w 2>/dev/null || wineserver -w 2>/dev/null || true
    ) 9>"$WINEPREFIX.lock"
fi
# The server holds a file descriptor for every file, section and pipe of every Wine process it
# serves. A server that a Wine program starts inherits that program's limit on open files,
# which every Wine program first raises to the hard limit; one started here must get the same,
# or several programs started together can use up a low soft limit (1024 in the 32-bit guest of
# tests/vm/run-x86.sh) and an open fails with "Too many open files".
if [ -n "$serve" ]; then
    ulimit -n "$(ulimit -Hn)"
    exec "${wine%/*}/wineserver" -p
fi
exec "$wine" "$@"
