#!/usr/bin/env bash
# Packs the release archives (make dist) from the builds made before:
#   rxlog-windows-x64.zip, rxlog-windows-x86.zip  rxlog.exe, boardtool.exe, rxlogctl.exe, our
#       emulator DLL in emulator\, README.txt (CRLF line ends, for Notepad)
#   rxlog-linux-x86_64.tar.gz  rxlog, boardtool, rxlogctl and libPCIAccessDll.so, README.txt
# each with one folder of the archive's name at the top. Debug information is stripped.
# Usage: make-dist.sh <into> <linux build> <windows-x64 build> <windows-x86 build>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$1"
into=$(cd "$1" && pwd)
linux=$2
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
umask 022

# readme <template> <archive name> <architecture words>
readme() {
    sed -e "s/@ARCHIVE@/$2/g" -e "s/@BITS@/$3/g" "$here/dist/$1"
}

# windows <archive name> <build> <strip> <architecture words>
windows() {
    local folder="$stage/$1"
    mkdir -p "$folder/emulator"
    for program in rxlog boardtool rxlogctl; do
        "$3" --strip-debug -o "$folder/$program.exe" "$2/bin/$program.exe"
    done
    "$3" --strip-debug -o "$folder/emulator/PCIAccessDll.dll" "$2/bin/emulator/PCIAccessDll.dll"
    readme README-windows.txt "$1" "$4" | sed 's/$/\r/' >"$folder/README.txt"
    rm -f "$into/$1.zip"
    (cd "$stage" && cmake -E tar cf "$into/$1.zip" --format=zip "$1")
}

windows rxlog-windows-x64 "$3" x86_64-w64-mingw32-strip "64-bit (x64)"
windows rxlog-windows-x86 "$4" i686-w64-mingw32-strip "32-bit (x86)"

folder="$stage/rxlog-linux-x86_64"
mkdir -p "$folder"
for file in rxlog boardtool rxlogctl libPCIAccessDll.so; do
    strip --strip-debug -o "$folder/$file" "$linux/bin/$file"
done
readme README-linux.txt rxlog-linux-x86_64 "x86-64" >"$folder/README.txt"
tar -C "$stage" --owner=0 --group=0 --mode=go-w -czf "$into/rxlog-linux-x86_64.tar.gz" \
    rxlog-linux-x86_64
ls -l "$into"
