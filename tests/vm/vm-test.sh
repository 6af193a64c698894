#!/usr/bin/env bash
# make vm-test: rxlog, boardtool, rxlogctl and the access library on a real Linux kernel with
# real PCI devices, as root and as ordinary users given the board by its udev rule. Fetches the
# kernel (once, into the cache), builds the guest's file system from the programs in BUILD/bin,
# the shipped udev rule and this machine's udev daemon, and runs vm_host_test, which boots the
# guest and checks it. The guest is killed after VM_SECONDS (default 120); anything missing
# fails the run with the reason.
#
#     vm-test.sh BUILD CACHE
set -euo pipefail
build=$1
cache=$2
seconds=${VM_SECONDS:-120}
here=$(cd "$(dirname "$0")" && pwd)

fail() {
    echo "vm-test: $*" >&2
    exit 1
}

missing() {
    fail "$1 is missing; scripts/install-packages.sh installs it (as root)"
}

for command in qemu-system-x86_64 socat tmux cpio timeout; do
    command -v $command >/dev/null || missing $command
done
# Debian's udev package: the daemon is udevadm under another name.
udevadm=$(PATH=$PATH:/usr/sbin:/sbin && command -v udevadm) || missing udevadm
udevd=
for candidate in /usr/lib/systemd/systemd-udevd /lib/systemd/systemd-udevd; do
    [ -x "$candidate" ] && udevd=$candidate && break
done
[ -n "$udevd" ] || missing systemd-udevd
kernel=$("$here/../../scripts/vm-kernel.sh" "$cache/kernel") || fail "no kernel to boot"
"$here/make-initramfs.sh" --data "$here/../../scripts/dist/60-rxlog.rules" \
    --host "$udevadm" --host "$udevd" "$cache/test.cpio" "$here/guest-init.sh" "$build/bin" \
    libPCIAccessDll.so rxlog boardtool rxlogctl vm_guest_test ||
    fail "cannot build the guest's file system"
VM_KERNEL=$kernel VM_INITRD=$cache/test.cpio VM_WORK=$cache/test VM_SECONDS=$seconds \
    timeout --kill-after=5 $((seconds + 20)) "$build/bin/vm_host_test"
