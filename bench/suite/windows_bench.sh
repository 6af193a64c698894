#!/usr/bin/env bash
# The Windows builds' measurements under Wine, one build after the other on the same machine
# (make bench-windows runs it through tests/vm/run-x86.sh, so that where the 32-bit build
# runs in a guest, the x86-64 one is measured in that guest too and the figures compare):
# for each build, the cost of one served register access (pciaccess_timing.exe), then one log
# save and a viewer PgDn in a console of their own (windows_perf.sh).
#
#     bench/suite/windows_bench.sh <Windows build directory>...
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
for build in "$@"; do
    echo "## $(basename "$build") ($(uname -srm))"
    "$here/../../scripts/wine.sh" "$build/bin/pciaccess_timing.exe"
    "$here/windows_perf.sh" "$build"
done
