#!/bin/sh
# Runs a command as on a fresh machine of the bench kind, which has the compiler, CMake,
# Ninja, make, tmux, clang and Valgrind but not the packages only the tests use: GoogleTest,
# Google Benchmark and the clang runtime. Meant to run in a private mount namespace
# (unshare -m, as root): every file those packages installed under /usr is hidden behind an
# overlay of /usr that whites it out, for this command alone.
set -eu

scratch=$(mktemp -d)
mount -t tmpfs tmpfs "$scratch"
mkdir "$scratch/upper" "$scratch/work"
dpkg-query -W -f='${Package} ${db:Status-Status}\n' \
    libgtest-dev libgmock-dev googletest 'libbenchmark*' 'libclang-rt-*' 2>/dev/null |
    awk '$2 == "installed" { print $1 }' | xargs -r dpkg -L |
    while read -r path; do
        case $path in /usr/*) ;; *) continue ;; esac
        if [ -d "$path" ] && [ ! -L "$path" ]; then continue; fi
        if [ ! -e "$path" ] && [ ! -L "$path" ]; then continue; fi
        hidden=$scratch/upper${path#/usr}
        mkdir -p "$(dirname "$hidden")"
        mknod "$hidden" c 0 0  # an overlay's whiteout
    done
mount -t overlay overlay -o "lowerdir=/usr,upperdir=$scratch/upper,workdir=$scratch/work" /usr

for file in /usr/include/gtest/gtest.h /usr/include/benchmark/benchmark.h; do
    if [ -e "$file" ]; then
        echo "$0: $file is still there" >&2
        exit 3
    fi
done
exec "$@"
