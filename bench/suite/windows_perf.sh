#!/usr/bin/env bash
# Runs the Windows build's measuring program under Wine in a console of its own (a detached
# tmux pane of 80 x 25 on a private server) and prints its table:
#
#     bench/suite/windows_perf.sh <Windows build directory>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
work=$(mktemp -d)
socket="rxlog-windows-perf-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
tmux -L "$socket" -f /dev/null new-session -d -s perf -x 80 -y 25 \
    "$here/../../scripts/wine.sh '$build/bin/windows_perf_suite.exe' 'Z:$work/results.md' \
        2>'$work/errors'; echo \$? > '$work/status'"
for _ in $(seq 600); do
    [ -f "$work/status" ] && break
    sleep 0.5
done
if [ ! -f "$work/status" ] || [ "$(cat "$work/status")" != 0 ] || [ ! -f "$work/results.md" ]; then
    echo "windows_perf_suite did not finish" >&2
    cat "$work/errors" >&2
    exit 1
fi
cat "$work/results.md"
