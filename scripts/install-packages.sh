#!/usr/bin/env bash
# Installs the Debian packages of scripts/packages.txt that this machine lacks. As root it
# runs apt-get; otherwise it prints the one command that would, and fails.
set -euo pipefail
list="$(dirname "$0")/packages.txt"

mapfile -t packages < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' -e '/^$/d' "$list")
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
        missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

# A package for another architecture (name:i386) needs that architecture added first.
architectures=$(printf '%s\n' "${missing[@]}" | sed -n 's/^[^:]*:\(.*\)$/\1/p' | sort -u)
new_architectures=()
for architecture in $architectures; do
    dpkg --print-foreign-architectures | grep -qx "$architecture" ||
        new_architectures+=("$architecture")
done

if [ "$(id -u)" -ne 0 ]; then
    echo "These packages are missing: ${missing[*]}" >&2
    echo "Install them with:" >&2
    for architecture in "${new_architectures[@]}"; do
        echo "    sudo dpkg --add-architecture $architecture" >&2
    done
    echo "    sudo apt-get update && sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
fi

for architecture in "${new_architectures[@]}"; do
    dpkg --add-architecture "$architecture"
done
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
