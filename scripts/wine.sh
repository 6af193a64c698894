#!/usr/bin/env bash
# Runs a Windows program of the cross build under Wine, in the project's own Wine prefix
# (build/wine unless WINEPREFIX is set), quietly. The prefix is made on first use; several
# programs started at once wait for each other until it exists.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export WINEPREFIX=${WINEPREFIX:-$here/../build/wine}
export WINEDEBUG=${WINEDEBUG:--all}
# No Wine desktop integration, no Gecko or Mono installers on a machine without a display, and
# no debugger started for a program that crashes: it ends with its exception code.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d}
wine=$(command -v wine || echo /usr/lib/wine/wine64)
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    (
        flock 9
        [ -f "$WINEPREFIX/system.reg" ] || "$wine" wineboot -i >/dev/null 2>&1 || true
        "${wine%/*}/wineserver" -w 2>/dev/null || wineserver -w 2>/dev/null || true
    ) 9>"$WINEPREFIX.lock"
fi
exec "$wine" "$@"
