#!/usr/bin/env bash
# make vm-test: rxlog, boardtool and the access library on a real Linux kernel with real PCI
# devices. Fetches the kernel (once, into the cache), builds the guest's file system from the
# programs in BUILD/bin and runs vm_host_test, which boots the guest and checks it. The guest
# is killed after VM_SECONDS (default 120); anything missing fails the run with the reason.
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

for command in qemu-system-x86_64 socat tmux cpio timeout; do
    command -v $command >/dev/null ||
        fail "$command is missing; scripts/install-packages.sh installs it (as root)"
done
kernel=$("$here/../../scripts/vm-kernel.sh" "$cache/kernel") || fail "no kernel to boot"
"$here/make-initramfs.sh" "$cache/test.cpio" "$here/guest-init.sh" "$build/bin" \
    libPCIAccessDll.so rxlog boardtool vm_guest_test ||
    fail "cannot build the guest's file system"
VM_KERNEL=$kernel VM_INITRD=$cache/test.cpio VM_WORK=$cache/test VM_SECONDS=$seconds \
    timeout --kill-after=5 $((seconds + 20)) "$build/bin/vm_host_test"
