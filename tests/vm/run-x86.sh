#!/usr/bin/env bash
# Runs a command where the 32-bit Windows build's programs can run: on this machine when its
# kernel runs 32-bit programs (32-bit Wine starts), otherwise in one boot of a virtual machine
# whose kernel does (Debian's, with IA-32 emulation): the guest of the real-kernel test booted
# into this machine's own /usr and /etc with the project's folder shared at its own path
# (run-guest.sh, guest-init.sh), so the command finds the same programs, builds and Wine
# prefix. Its output comes here as it goes; the status is the command's.
#
#     run-x86.sh CACHE COMMAND
#
# CACHE keeps the guest's kernel and files between runs. COMMAND is a shell command line run
# in the project's folder. The guest is killed after VM_SECONDS (default 1800).
#
# A machine that can do neither fails with the reason. RXLOG_SKIP_X86=1 lets a developer skip
# instead: the run then says loudly that the 32-bit build was not tested. In CI (CI=true) the
# 32-bit build is always tested: the skip is refused.
set -euo pipefail
cache=$1
command=$2
seconds=${VM_SECONDS:-1800}
here=$(cd "$(dirname "$0")" && pwd)
tree=$(cd "$here/../.." && pwd)
wine32=/usr/lib/wine/wine

fail() {
    echo "run-x86: $*" >&2
    exit 1
}

banner() {
    echo "****************************************************************************" >&2
    for line in "$@"; do echo "**** $line" >&2; done
    echo "****************************************************************************" >&2
}

if [ -n "${RXLOG_SKIP_X86:-}" ]; then
    [ "${CI:-}" != true ] || fail "RXLOG_SKIP_X86 is refused in CI: the 32-bit build must be tested"
    banner "THE 32-BIT WINDOWS BUILD WAS NOT TESTED (RXLOG_SKIP_X86 is set)" \
        "skipped: $command"
    exit 0
fi

[ -x "$wine32" ] || fail "32-bit Wine ($wine32, package wine32:i386) is missing: make packages"
if "$wine32" --version >/dev/null 2>&1; then
    cd "$tree"
    exec bash -c "$command"
fi

# This kernel runs 64-bit programs only: the guest runs the command.
cannot_boot() {
    fail "this machine cannot run 32-bit programs and cannot boot the guest that would:" \
        "$*. (A developer may skip the 32-bit build with RXLOG_SKIP_X86=1.)"
}
for needed in qemu-system-x86_64 cpio timeout; do
    command -v $needed >/dev/null || cannot_boot "$needed is missing (make packages)"
done
case "$tree" in *[[:space:]]*) cannot_boot "the project's path '$tree' holds a blank" ;; esac
kernel=$("$here/../../scripts/vm-kernel.sh" "$cache/kernel") || cannot_boot "no kernel to boot"
"$here/make-initramfs.sh" --modules "$(dirname "$kernel")/modules" "$cache/shared.cpio" \
    "$here/guest-init.sh" || cannot_boot "cannot build the guest's file system"

work=$cache/shared
rm -rf "$work"
mkdir -p "$work"
# The guest finds the command under the project's folder, which it shares.
case "$(cd "$work" && pwd)/" in
"$tree"/*) ;;
*) fail "the cache $cache must lie inside the project's folder $tree" ;;
esac
relative=$(cd "$work" && pwd)
relative=${relative#"$tree"/}
# The guest's processor is emulated: the end-to-end tests' waits are stretched to match.
# The phases it times (scripts/phase.sh) go to the same table as the host's, after the boot's.
start=$(date +%s)
{
    printf 'export RXLOG_TEST_TIME_SCALE=%s\n' "${RXLOG_TEST_TIME_SCALE:-5}"
    if [ -n "${RXLOG_PHASES:-}" ]; then
        printf 'export RXLOG_PHASES=%q\n' "$RXLOG_PHASES"
        printf 'printf "  x86 guest boot\\t%%d\\t0\\n" $(($(date +%%s) - %d)) >>"$RXLOG_PHASES"\n' \
            "$start"
    fi
    printf '%s\n' "$command"
} >"$work/command.sh"
: >"$work/console.log"

echo "run-x86: this machine runs no 32-bit programs; booting a guest that does for: $command"
VM_TREE=$tree VM_COMMAND=$relative/command.sh \
    "$here/run-guest.sh" "$kernel" "$cache/shared.cpio" "$work" shared "$seconds" &
guest=$!
# The console as it goes, without the guest's own marks.
tail -n +1 -f --pid=$guest "$work/console.log" | grep -v --line-buffered '^@@ ' || true &
relay=$!
guest_status=0
wait $guest || guest_status=$?
wait $relay || true
echo "run-x86: the guest ran $(($(date +%s) - start)) s"

status=$(sed -n 's/^@@ shared exit \([0-9]*\).*/\1/p' "$work/console.log" | tail -n 1)
if [ -z "$status" ]; then
    [ $guest_status -ne 124 ] || fail "the guest did not finish within $seconds s (VM_SECONDS)"
    reason=$(sed -n 's/^@@ shared \(cannot .*\)/\1/p' "$work/console.log" | head -n 1)
    fail "the guest ended before the command did${reason:+: $reason} (console: $work/console.log)"
fi
exit "$status"
