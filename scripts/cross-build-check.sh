#!/usr/bin/env bash
# Shows that the project configures and builds on a processor other than x86-64: the
# linux-aarch64 preset cross-builds, for 64-bit ARM Linux (cmake/aarch64-linux-gnu.cmake), the
# tools, the access library with its sysfs back end and the toolkit's tests (GoogleTest
# compiled from its sources for the target). The board emulator, which decodes x86-64
# instructions, and the tests that need it are left out there. Nothing is run, so the build
# is unoptimised: it only has to compile and link.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset linux-aarch64 >/dev/null
cmake --build --preset linux-aarch64 -j "${JOBS:-$(nproc)}"

# What was built is code for the target.
for program in rxlog boardtool libPCIAccessDll.so console_tests files_tests viewer_tests numbers_tests \
    select_tests; do
    machine=$(LC_ALL=C readelf -h "build/linux-aarch64/bin/$program" | sed -n 's/^ *Machine: *//p')
    if [ "$machine" != "AArch64" ]; then
        echo "$program is built for '$machine', not AArch64" >&2
        exit 1
    fi
done
echo "cross build for AArch64: tools, access library (sysfs back end) and toolkit tests built"
