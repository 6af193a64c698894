#!/bin/busybox sh
# /init of the virtual machine's guest: mounts the kernel's file systems, runs what the boot
# asked for (vm_mode on the kernel command line: test or bench in /opt/rxlog, where the tools,
# the access library and the test programs are; shared: a command in the host's own system)
# and powers the machine off. Lines that start with "@@ " on the console (the first serial
# port) tell the host where the guest is; the tools draw on the second serial port, the
# terminal the host drives.
/bin/busybox mkdir -p /proc /sys /dev /tmp /sbin /usr/bin /usr/sbin
/bin/busybox --install -s
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
chmod 1777 /tmp
export PATH=/bin:/sbin:/usr/bin:/usr/sbin HOME=/tmp
devices=/sys/bus/pci/devices
first=0000:00:04.0
second=0000:00:05.0

mark() {
    echo "@@ $*"
}

# Runs a command with the library's settings that make the stand-in at address $1 (of
# vm_layout.h) the board; its log and trace go to /tmp.
stand_in() {
    local address=$1
    shift
    env PCIACCESS_BOARD_ID=1af4:1110 PCIACCESS_BAR=2 PCIACCESS_DEVICE="$address" \
        PCIACCESS_LOG=/tmp/access.log PCIACCESS_EMU_TRACE=/tmp/trace "$@"
}

# A tool on the terminal the host drives, on the stand-in at address $1: the device's enable
# state around the run, the tool's exit status, its library calls (the memory dump's ReadB
# calls only counted: it makes 256 a pass) and its log.
tool() {
    local address=$1
    local name=$2
    rm -f /tmp/trace /tmp/access.log
    mark "$name enable-before $(cat $devices/$address/enable)"
    mark "$name start"
    stand_in "$address" ./"$name" </dev/ttyS1 >/dev/ttyS1 2>&1
    mark "$name exit $?"
    # The host reads the terminal as the tool left it before the next tool draws on it: it
    # says so with Enter, which fd 3 (the port held open) keeps for this read.
    read -r -t 30 _ <&3
    mark "$name enable-after $(cat $devices/$address/enable)"
    grep -v '^CALL ReadB ' /tmp/trace | sed "s/^/@@ $name trace /"
    mark "$name ReadB-calls $(grep -c '^CALL ReadB ' /tmp/trace)"
    [ -f /tmp/access.log ] && sed "s/^/@@ $name log /" /tmp/access.log
}

run_test() {
    mark "guest-checks start"
    ./vm_guest_test --gtest_color=no
    mark "guest-checks exit $?"
    mark "config $second $(od -An -v -tx1 $devices/$second/config | tr -d '\n')"
    stty -F /dev/ttyS1 115200
    exec 3</dev/ttyS1
    tool $first rxlog
    tool $second boardtool
}

# One log save through the kernel's mapping of the first stand-in, then the same on the
# emulated board in this guest: the whole save and its register read-out.
run_bench() {
    local save_runs='BM_SaveLog$|BM_SaveLogReadOut'

    mark "bench sysfs start"
    stand_in $first ./save_log_bench --real-board --benchmark_filter="$save_runs" --benchmark_color=false
    mark "bench sysfs exit $?"
    mark "bench emulator start"
    ./save_log_bench --benchmark_filter="$save_runs" --benchmark_color=false
    mark "bench emulator exit $?"
}

# The host's own system, for the 32-bit Windows build's programs (the host's kernel may run
# 64-bit programs only, this one runs both): the host's /usr and /etc read-only and the
# project's folder vm_tree at its own path, writable, all over virtio-9p (run-guest.sh), on a
# root in memory. The page cache serves the programs mapped from the shares (without it, the
# loader of large programs read pages of zeros). The command is the file vm_tree/vm_command,
# run there by the host's shell with the host's PATH; its output goes to the console.
run_shared() {
    local root=/shared module options=trans=virtio,version=9p2000.L,msize=262144,cache=loose
    for module in virtio_ring virtio virtio_pci_modern_dev virtio_pci_legacy_dev virtio_pci \
        9pnet 9pnet_virtio netfs fscache 9p; do
        insmod /modules/$module.ko || {
            mark "shared cannot load $module"
            return
        }
    done
    mkdir -p $root
    mount -t tmpfs -o mode=755 tmpfs $root
    mkdir -p $root/usr $root/etc $root/proc $root/sys $root/dev $root/tmp $root/run "$root$vm_tree"
    for link in bin lib lib64 sbin; do
        ln -s usr/$link $root/$link
    done
    mount -t 9p -o $options,ro usr $root/usr &&
        mount -t 9p -o $options,ro etc $root/etc &&
        mount -t 9p -o $options tree "$root$vm_tree" || {
        mark "shared cannot mount the host's folders"
        return
    }
    chmod 1777 $root/tmp
    mount -t proc proc $root/proc
    mount -t sysfs sysfs $root/sys
    mount -o bind /dev $root/dev
    # tmux needs terminals of its own
    mkdir -p $root/dev/pts
    mount -t devpts -o newinstance,ptmxmode=0666 devpts $root/dev/pts
    ln -sf pts/ptmx $root/dev/ptmx
    mark "shared start"
    chroot $root /usr/bin/env -i HOME=/tmp TERM=xterm LANG=C.UTF-8 \
        PATH=/usr/local/bin:/usr/bin:/usr/sbin CI="$vm_ci" \
        /bin/sh -c 'cd "$1" && exec /bin/sh ./"$2"' sh "$vm_tree" "$vm_command" 2>&1
    mark "shared exit $?"
    sync
}

cd /opt/rxlog
case "$vm_mode" in
test) run_test ;;
bench) run_bench ;;
shared) run_shared ;;
*) mark "unknown vm_mode '$vm_mode'" ;;
esac
mark poweroff
poweroff -f
