#!/bin/busybox sh
# /init of the virtual machine's guest: mounts the kernel's file systems, runs what the boot
# asked for (vm_mode on the kernel command line: test or bench in /opt/rxlog, where the tools,
# the access library and the test programs are; shared: a command in the host's own system)
# and powers the machine off. Lines that start with "@@ " on the console (the first serial
# port) tell the host where the guest is; the tools draw on the second serial port, the
# terminal the host drives. The test runs them as root, then, once the board's udev rule has
# given the stand-ins to the group rxlog, as the ordinary users bench (in it) and visitor (not).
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

# Runs a command as the user $1 with the library's settings that make the stand-in at address
# $2 (of vm_layout.h) the board; its log and trace go to /tmp. Root runs it as it is, the
# others through su, which gives them the groups /etc/group lists them in.
stand_in() {
    local user=$1
    local address=$2
    shift 2
    set -- env PCIACCESS_BOARD_ID=1af4:1110 PCIACCESS_BAR=2 PCIACCESS_DEVICE="$address" \
        PCIACCESS_LOG=/tmp/access.log PCIACCESS_EMU_TRACE=/tmp/trace "$@"
    if [ "$user" = root ]; then
        "$@"
    else
        su "$user" -s /bin/sh -c 'exec "$@"' sh "$@"
    fi
}

# Where the user $1's copy of the tools and the library is: root's in /opt/rxlog, the
# others' in a folder of their own, where rxlog and rxlogctl save SerLog.txt.
tools() {
    if [ "$1" = root ]; then echo /opt/rxlog; else echo "/home/$1"; fi
}

# What the marks of the user $1's run of $2 start with: for root, $2 alone.
label() {
    if [ "$1" = root ]; then echo "$2"; else echo "$1 $2"; fi
}

# Before a run on the stand-in at address $2 (marks labelled $1): no trace or log of an
# earlier one, and the device's enable state.
before() {
    rm -f /tmp/trace /tmp/access.log
    mark "$1 enable-before $(cat $devices/$2/enable)"
}

# After it: the device's enable state, the run's library calls (the memory dump's ReadB calls
# only counted: it makes 256 a pass) and its log.
after() {
    mark "$1 enable-after $(cat $devices/$2/enable)"
    grep -v '^CALL ReadB ' /tmp/trace | sed "s/^/@@ $1 trace /"
    mark "$1 ReadB-calls $(grep -c '^CALL ReadB ' /tmp/trace)"
    [ -f /tmp/access.log ] && sed "s/^/@@ $1 log /" /tmp/access.log
}

# A tool run by the user $1 on the terminal the host drives, on the stand-in at address $2:
# what before and after tell, and the tool's exit status.
tool() {
    local user=$1
    local address=$2
    local name=$3
    local label
    label=$(label "$user" "$name")
    before "$label" "$address"
    mark "$label start"
    stand_in "$user" "$address" "$(tools "$user")/$name" </dev/ttyS1 >/dev/ttyS1 2>&1
    mark "$label exit $?"
    # The host reads the terminal as the tool left it before the next tool draws on it: it
    # says so with Enter, which fd 3 (the port held open) keeps for this read.
    read -r -t 30 _ <&3
    after "$label" "$address"
}

# rxlogctl run by the user $1 on the stand-in at address $2 with the arguments that follow:
# what before and after tell, its exit status and its output and error lines.
ctl() {
    local user=$1
    local address=$2
    shift 2
    local label
    label=$(label "$user" "rxlogctl $1")
    before "$label" "$address"
    stand_in "$user" "$address" "$(tools "$user")/rxlogctl" "$@" </dev/null >/tmp/out 2>/tmp/err
    mark "$label exit $?"
    sed "s/^/@@ $label out /" /tmp/out
    sed "s/^/@@ $label err /" /tmp/err
    after "$label" "$address"
}

# The accounts of a bench PC: root; bench, an engineer in the group rxlog, to which the
# board's udev rule gives the board; visitor, outside it. Each of the two has a copy of the
# tools in a folder of their own. /run/lock, where the tools lock the board, as Debian has it.
add_accounts() {
    local user
    mkdir -p /etc /run/lock
    chmod 1777 /run/lock
    printf '%s\n' root:x:0:0:root:/root:/bin/sh bench:x:1000:1000:bench:/home/bench:/bin/sh \
        visitor:x:1001:1001:visitor:/home/visitor:/bin/sh >/etc/passwd
    printf '%s\n' root:x:0: rxlog:x:999:bench bench:x:1000: visitor:x:1001: >/etc/group
    for user in bench visitor; do
        mkdir -p "/home/$user"
        cp rxlog boardtool rxlogctl libPCIAccessDll.so "/home/$user/"
        chown -R "$user:$user" "/home/$user"
        mark "account $user $(su "$user" -s /bin/sh -c id)"
    done
}

# The board's udev rule as shipped, with the stand-ins' identifiers in place of the board's,
# applied by Debian's udev daemon when the kernel announces the devices again; each
# stand-in's enable state before and after, and the modes and owners of its BAR 2 and config.
run_udev() {
    local address file udevd
    for address in $first $second; do
        mark "udev $address enable-before $(cat $devices/$address/enable)"
        for file in resource2 config; do
            mark "udev $address $file-before $(stat -c '%A %U %G' $devices/$address/$file)"
        done
    done
    mkdir -p /etc/udev/rules.d /run
    sed -e 's/0x1172/0x1af4/' -e 's/0x5680/0x1110/' 60-rxlog.rules >/etc/udev/rules.d/60-rxlog.rules
    for udevd in /usr/lib/systemd/systemd-udevd /lib/systemd/systemd-udevd; do
        [ -x $udevd ] && break
    done
    $udevd --daemon &&
        udevadm trigger --action=add --subsystem-match=pci &&
        udevadm settle --timeout=30
    mark "udev exit $?"
    for address in $first $second; do
        mark "udev $address enable-after $(cat $devices/$address/enable)"
        for file in resource2 config; do
            mark "udev $address $file-after $(stat -c '%A %U %G' $devices/$address/$file)"
        done
    done
}

# SerLog.txt in the user $1's folder (marks labelled $2): its owner and its bytes in
# hexadecimal, or that there is none.
show_log() {
    local file
    file=$(tools "$1")/SerLog.txt
    if [ -f "$file" ]; then
        mark "$2 owner $(stat -c '%U %G' "$file")"
        od -An -v -tx1 -w32 "$file" | sed "s/^/@@ $2 bytes/"
    else
        mark "$2 none"
    fi
}

# As root: the library checks, rxlog and boardtool. Then the udev rule, and the tools of
# each of the two ordinary users.
run_test() {
    add_accounts
    mark "guest-checks start"
    ./vm_guest_test --gtest_color=no
    mark "guest-checks exit $?"
    mark "config $second $(od -An -v -tx1 $devices/$second/config | tr -d '\n')"
    stty -F /dev/ttyS1 115200
    exec 3</dev/ttyS1
    tool root $first rxlog
    tool root $second boardtool
    run_udev
    tool bench $first rxlog
    show_log bench "bench rxlog SerLog.txt"
    rm -f /home/bench/SerLog.txt
    ctl bench $first status
    ctl bench $first save
    show_log bench "bench rxlogctl SerLog.txt"
    tool bench $second boardtool
    tool visitor $first rxlog
    show_log visitor "visitor SerLog.txt"
    ctl visitor $first status
}

# One log save through the kernel's mapping of the first stand-in, then the same on the
# emulated board in this guest: the whole save and its register read-out.
run_bench() {
    local save_runs='BM_SaveLog$|BM_SaveLogReadOut'

    mark "bench sysfs start"
    stand_in root $first ./save_log_bench --real-board --benchmark_filter="$save_runs" \
        --benchmark_color=false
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
