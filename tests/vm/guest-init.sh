#!/bin/busybox sh
# /init of the virtual machine's guest: mounts the kernel's file systems, runs what the boot
# asked for (vm_mode on the kernel command line: test or bench) in /opt/rxlog, where the
# tools, the access library and the test programs are, and powers the machine off. Lines that
# start with "@@ " on the console (the first serial port) tell the host where the guest is;
# the tools draw on the second serial port, the terminal the host drives.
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

cd /opt/rxlog
case "$vm_mode" in
test) run_test ;;
bench) run_bench ;;
*) mark "unknown vm_mode '$vm_mode'" ;;
esac
mark poweroff
poweroff -f
