#!/usr/bin/env bash
# make vm-bench: one log save (8203 register accesses) through the real kernel's mapping of a
# stand-in's BAR in the virtual machine, beside the same save on the emulated board in the
# same guest and on this machine (save_log_bench from BUILD/bin). The guest's processor is
# emulated, so its figures are slower than the same code on this machine: compare the two
# guest figures with each other.
#
#     vm-bench.sh BUILD CACHE
set -euo pipefail
build=$1
cache=$2
seconds=${VM_SECONDS:-170}
here=$(cd "$(dirname "$0")" && pwd)
work=$cache/bench

fail() {
    echo "vm-bench: $*" >&2
    exit 1
}

for command in qemu-system-x86_64 cpio timeout; do
    command -v $command >/dev/null ||
        fail "$command is missing; scripts/install-packages.sh installs it (as root)"
done
kernel=$("$here/../../scripts/vm-kernel.sh" "$cache/kernel") || fail "no kernel to boot"
"$here/make-initramfs.sh" "$cache/bench.cpio" "$here/guest-init.sh" "$build/bin" \
    libPCIAccessDll.so save_log_bench || fail "cannot build the guest's file system"
rm -rf "$work"
mkdir -p "$work"
truncate -s 1M "$work/bar-0.bin" "$work/bar-1.bin"
"$here/run-guest.sh" "$kernel" "$cache/bench.cpio" "$work" bench "$seconds" ||
    fail "the guest did not end by itself (status $?)"

# The benchmark lines of one guest run, which must have ended well.
guest_figures() {
    tr -d '\r' <"$work/console.log" | sed -n "/^@@ bench $1 start/,/^@@ bench $1 exit/p" >"$work/$1.txt"
    grep -q "^@@ bench $1 exit 0" "$work/$1.txt" || fail "the $1 run failed: $(cat "$work/$1.txt")"
    grep '^BM_' "$work/$1.txt"
}
filter='BM_SaveLog$|BM_SaveLogReadOut'
echo "Guest, real kernel mapping of the stand-in's BAR 2 (sysfs back end):"
guest_figures sysfs
echo "Guest, emulated board:"
guest_figures emulator
echo "This machine, emulated board:"
"$build/bin/save_log_bench" --benchmark_filter="$filter" --benchmark_color=false 2>/dev/null | grep '^BM_'
