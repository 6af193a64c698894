#!/usr/bin/env bash
# Boots the virtual machine's guest and returns once it has powered off, or kills it after
# SECONDS (status 124 then). The processor is emulated (TCG): on machines of this kind a KVM
# guest hung early in boot. The guest has two ivshmem-plain PCI devices, the stand-ins of
# vm_layout.h, whose BAR 2 are the files WORK/bar-0.bin and WORK/bar-1.bin (1 MiB each, shared
# with the guest: the host sees every byte the guest stores). Its console (first serial port)
# goes to WORK/console.log; its second serial port, the tools' terminal, connects to the Unix
# socket TERMINAL (someone must be listening there), or goes nowhere without one.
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
stand_ins=()
for device in 0 1; do
    stand_ins+=(-object "memory-backend-file,id=bar$device,mem-path=$work/bar-$device.bin,size=1M,share=on"
        -device "ivshmem-plain,memdev=bar$device,addr=0$((4 + device)).0")
done

exec timeout --kill-after=5 "$seconds" qemu-system-x86_64 \
    -nodefaults -no-user-config -machine pc -accel tcg -smp 1 -m 256 \
    -display none -no-reboot \
    -kernel "$kernel" -initrd "$initrd" \
    -append "console=ttyS0 panic=-1 loglevel=3 vm_mode=$mode" \
    -chardev "file,id=console,path=$work/console.log" -serial chardev:console \
    "${terminal_port[@]}" -serial chardev:terminal \
    "${stand_ins[@]}"
