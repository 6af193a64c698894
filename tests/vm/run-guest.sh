#!/usr/bin/env bash
# Boots the virtual machine's guest and returns once it has powered off, or kills it after
# SECONDS (status 124 then). The processor is emulated (TCG): on machines of this kind a KVM
# guest hung early in boot. The guest has two ivshmem-plain PCI devices, the stand-ins of
# vm_layout.h, whose BAR 2 are the files WORK/bar-0.bin and WORK/bar-1.bin (1 MiB each, shared
# with the guest: the host sees every byte the guest stores). Its console (first serial port)
# goes to WORK/console.log; its second serial port, the tools' terminal, connects to the Unix
# socket TERMINAL (someone must be listening there), or goes nowhere without one.
# MODE shared is the host's own system instead (guest-init.sh): no stand-ins, the host's /usr
# and /etc and the project's folder VM_TREE shared, two processors and more memory, and the
# command VM_TREE/VM_COMMAND (a path relative to VM_TREE).
#
#     run-guest.sh KERNEL INITRD WORK MODE SECONDS [TERMINAL]
set -euo pipefail
kernel=$1
initrd=$2
work=$3
mode=$4
seconds=$5
terminal=${6:-}

if [ -n "$terminal" ]; then
    terminal_port=(-chardev "socket,id=terminal,path=$terminal")
else
    terminal_port=(-chardev null,id=terminal)
fi
# no_timer_check: on a busy host the emulated processor may be too slow for the kernel's check
# of the timer interrupt at boot, which then panics ("IO-APIC + timer doesn't work").
append="console=ttyS0 panic=-1 loglevel=3 no_timer_check vm_mode=$mode"
if [ "$mode" = shared ]; then
    machine=(-accel tcg,thread=multi -smp 2 -m 3072)
    devices=()
    for share in usr etc; do
        devices+=(-virtfs "local,path=/$share,mount_tag=$share,security_model=none,readonly=on")
    done
    devices+=(-virtfs "local,path=$VM_TREE,mount_tag=tree,security_model=none")
    append+=" vm_tree=$VM_TREE vm_command=$VM_COMMAND vm_ci=${CI:-}"
else
    machine=(-accel tcg -smp 1 -m 256)
    devices=()
    for device in 0 1; do
        devices+=(-object
            "memory-backend-file,id=bar$device,mem-path=$work/bar-$device.bin,size=1M,share=on"
            -device "ivshmem-plain,memdev=bar$device,addr=0$((4 + device)).0")
    done
fi

exec timeout --kill-after=5 "$seconds" qemu-system-x86_64 \
    -nodefaults -no-user-config -machine pc "${machine[@]}" \
    -display none -no-reboot \
    -kernel "$kernel" -initrd "$initrd" -append "$append" \
    -chardev "file,id=console,path=$work/console.log" -serial chardev:console \
    "${terminal_port[@]}" -serial chardev:terminal \
    "${devices[@]}"
