#!/usr/bin/env bash
# Builds the guest's initial RAM file system (an uncompressed newc cpio archive, which the
# kernel unpacks quickly even on an emulated processor): busybox with /init, the kernel modules
# of MODULES (a folder of .ko files) in /modules when given, each DATA file in /opt/rxlog as it
# is, each host PROGRAM (of this machine's own system) under its own path, and the given files
# of BIN_DIRECTORY in /opt/rxlog; the shared libraries the programs load are copied under their
# own paths. A PROGRAM that is a symbolic link stays one, to the file it leads to, which comes
# too. Debug information is stripped on the way.
#
#     make-initramfs.sh [--modules MODULES] [--data DATA]... [--host PROGRAM]...
#         OUTPUT INIT [BIN_DIRECTORY FILE...]
set -euo pipefail
modules=
data=()
hosted=()
while [ $# -gt 0 ]; do
    case "$1" in
    --modules) modules=$2 ;;
    --data) data+=("$2") ;;
    --host) hosted+=("$2") ;;
    *) break ;;
    esac
    shift 2
done
output=$1
init=$2
bin=${3:-}
shift 2
[ $# -eq 0 ] || shift

fail() {
    echo "make-initramfs: $*" >&2
    exit 1
}

for command in cpio strip ldd; do
    command -v $command >/dev/null || fail "$command is missing (scripts/install-packages.sh)"
done
busybox=/bin/busybox
# The guest has no libraries for busybox: it must be the static one.
[ -x "$busybox" ] && ! ldd "$busybox" >/dev/null 2>&1 ||
    fail "$busybox is not the static busybox (install busybox-static)"

root=$(mktemp -d "${TMPDIR:-/tmp}/initramfs.XXXXXX")
trap 'rm -rf "$root"' EXIT
chmod 755 "$root"  # the guest's / : every user must get through it
mkdir -p "$root/bin" "$root/opt/rxlog"
cp "$busybox" "$root/bin/busybox"
install -m 755 "$init" "$root/init"
if [ -n "$modules" ]; then
    mkdir -p "$root/modules"
    cp "$modules"/*.ko "$root/modules/" || fail "$modules holds no kernel modules"
fi

for file in ${data[@]+"${data[@]}"}; do
    install -m 644 "$file" "$root/opt/rxlog/" || fail "cannot copy $file"
done

programs=()
for program in "$@"; do
    programs+=("$bin/$program")
done
for program in "${programs[@]}"; do
    [ -f "$program" ] || fail "$program is not built"
    strip --strip-debug -o "$root/opt/rxlog/$(basename "$program")" "$program"
done
for program in ${hosted[@]+"${hosted[@]}"}; do
    real=$(readlink -f "$program")
    [ -f "$real" ] || fail "$program is not on this machine"
    mkdir -p "$root$(dirname "$program")" "$root$(dirname "$real")"
    [ "$real" = "$program" ] || ln -sfn "$real" "$root$program"
    strip --strip-debug -o "$root$real" "$real"
    programs+=("$real")
done

# The libraries the programs need, found as the host's loader finds them.
for program in "${programs[@]}"; do
    ldd "$program" | awk '/=> \// { print $3 } /^\t\/[^ ]+ \(/ { print $1 }'
done | sort -u | while read -r library; do
    case "$library" in "$bin"/*) continue ;; esac
    mkdir -p "$root$(dirname "$library")"
    strip --strip-debug -o "$root$library" "$(readlink -f "$library")"
done

mkdir -p "$(dirname "$output")"
(cd "$root" && find . | LC_ALL=C sort | cpio -o -H newc -R 0:0 --quiet) >"$output.part"
mv "$output.part" "$output"
