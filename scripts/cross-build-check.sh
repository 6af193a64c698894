#!/usr/bin/env bash
# Shows that the project configures and builds on a processor other than x86-64: a cross
# build for 64-bit ARM Linux (cmake/aarch64-linux-gnu.cmake) of the tools, the access library
# with its sysfs back end, and the toolkit's tests, against GoogleTest built for the target
# from the sources Debian's libgtest-dev ships. The board emulator, which decodes x86-64
# instructions, and the tests that need it are left out there. Nothing is run, so the build
# is unoptimised: it only has to compile and link.
#   scripts/cross-build-check.sh [build dir]        (default: build/cross-aarch64)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/cross-aarch64}
toolchain=$root/cmake/aarch64-linux-gnu.cmake
jobs=${JOBS:-$(nproc)}

if [ ! -f "$build/googletest/lib/cmake/GTest/GTestConfig.cmake" ]; then
    cmake -S /usr/src/googletest -B "$build/googletest-build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$build/googletest" >/dev/null
    cmake --build "$build/googletest-build" -j "$jobs" >/dev/null
    cmake --install "$build/googletest-build" >/dev/null
fi

cmake -S "$root" -B "$build/rxlog" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE= -DRXLOG_BENCH=OFF \
    -DCMAKE_FIND_ROOT_PATH="$build/googletest" >/dev/null
cmake --build "$build/rxlog" -j "$jobs"

# What was built is code for the target.
for program in rxlog boardtool libPCIAccessDll.so console_tests numbers_tests select_tests; do
    machine=$(LC_ALL=C readelf -h "$build/rxlog/bin/$program" | sed -n 's/^ *Machine: *//p')
    if [ "$machine" != "AArch64" ]; then
        echo "$program is built for '$machine', not AArch64" >&2
        exit 1
    fi
done
echo "cross build for AArch64: tools, access library (sysfs back end) and toolkit tests built"
