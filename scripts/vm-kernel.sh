#!/usr/bin/env bash
# Prints the path of the Linux kernel image that the virtual-machine guests boot, fetching it
# first when the cache directory does not hold it yet. The image comes from the kernel package
# Debian's linux-image-amd64 depends on, fetched with apt-get download (apt checks it against
# the signed package index) and unpacked, never installed. A second run finds it in the cache.
# Beside the image, in modules/, are the package's modules a guest needs to reach the host's
# folders (virtio and 9p), flat, one .ko file each.
set -euo pipefail
cache=${1:?usage: vm-kernel.sh CACHE_DIRECTORY}

fail() {
    echo "vm-kernel: $*" >&2
    exit 1
}

kernel_package() {
    apt-cache depends linux-image-amd64 2>/dev/null |
        sed -n 's/^ *Depends: \(linux-image-[^ ]*\)$/\1/p' | head -n 1
}

package=$(kernel_package)
if [ -z "$package" ] && [ "$(id -u)" -eq 0 ]; then
    apt-get update -q >&2 || true
    package=$(kernel_package)
fi
if [ -z "$package" ]; then
    cached=$(ls "$cache"/linux-image-*/vmlinuz 2>/dev/null | tail -n 1 || true)
    [ -n "$cached" ] || fail "apt-cache names no package for linux-image-amd64 and none is" \
        "cached in $cache; run 'apt-get update' as root"
    echo "vm-kernel: apt names no kernel package; using the cached $cached" >&2
    echo "$cached"
    exit 0
fi

image="$cache/$package/vmlinuz"
modules="$cache/$package/modules"
if [ -s "$image" ] && [ -d "$modules" ]; then
    echo "$image"
    exit 0
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vm-kernel.XXXXXX")
trap 'rm -rf "$work"' EXIT
# apt fetches as its own unprivileged user when it can write there
chown _apt "$work" 2>/dev/null || chmod 755 "$work"
echo "vm-kernel: fetching $package" >&2
if ! (cd "$work" && apt-get download -q "$package" >&2); then
    [ "$(id -u)" -eq 0 ] || fail "apt-get download $package failed (as root, 'apt-get update'" \
        "first may help)"
    apt-get update -q >&2
    (cd "$work" && apt-get download -q "$package" >&2) ||
        fail "apt-get download $package failed"
fi
deb=$(ls "$work"/*.deb)
dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$work" --wildcards './boot/vmlinuz-*' \
    './lib/modules/*/kernel/drivers/virtio/*' './lib/modules/*/kernel/net/9p/*' \
    './lib/modules/*/kernel/fs/9p/*' './lib/modules/*/kernel/fs/netfs/*' \
    './lib/modules/*/kernel/fs/fscache/*' || fail "$deb holds no boot/vmlinuz-* or modules"
rm -rf "$cache/$package"
mkdir -p "$cache/$package/modules.part"
find "$work"/lib/modules -name '*.ko' -exec mv {} "$cache/$package/modules.part" \;
mv "$cache/$package/modules.part" "$modules"
mv "$work"/boot/vmlinuz-* "$image.part"
mv "$image.part" "$image"
# Older kernels go: the cache keeps the one the tests boot.
for other in "$cache"/linux-image-*; do
    [ "$other" = "$cache/$package" ] || rm -rf "$other"
done
echo "$image"
