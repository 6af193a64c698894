#!/usr/bin/env bash
# Packs the release archives (make dist) from the builds made before:
#   rxlog-windows-x64.zip, rxlog-windows-x86.zip  rxlog.exe, boardtool.exe, rxlogctl.exe, our
#       emulator DLL in emulator\, README.txt and the manual pages as plain text in doc\ (CRLF
#       line ends, for Notepad)
#   rxlog-linux-x86_64.tar.gz  rxlog, boardtool, rxlogctl and libPCIAccessDll.so, README.txt,
#       the udev rule 60-rxlog.rules, rxlogctl's bash completion rxlogctl.bash and the manual
#       pages in man/
# each with one folder of the archive's name at the top. Debug information is stripped. The
# pages are rendered with groff (Debian's groff-base).
# Usage: make-dist.sh <into> <linux build> <windows-x64 build> <windows-x86 build>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$1"
into=$(cd "$1" && pwd)
linux=$2
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
umask 022

# The same builds give the same archives, byte for byte: every date in them (the files' times,
# the stamp strip writes into a Windows program's header) is the last commit's, or
# SOURCE_DATE_EPOCH when set (outside a git checkout 2 January 1980: a zip holds no earlier
# date), and the archives list their files in name order.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$here" log -1 --format=%ct 2>/dev/null ||
    echo 315619200)}
export SOURCE_DATE_EPOCH

# packZip <archive name>: the folder of that name in $stage into $into/<name>.zip.
packZip() {
    find "$stage/$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
    (cd "$stage" && find "$1" -type f | LC_ALL=C sort >"$1.list")
    rm -f "$into/$1.zip"
    (cd "$stage" && cmake -E tar cf "$into/$1.zip" --format=zip --files-from="$1.list")
}

pages=(rxlog boardtool rxlogctl)
command -v groff >/dev/null || {
    echo "make-dist.sh: groff is needed for the manual pages' text (Debian package groff-base)" >&2
    exit 1
}

# The manual page <name> as plain text for Windows: no overstrike, no escape sequences, the
# same text whatever the locale.
pageText() {
    LC_ALL=C groff -man -Tascii -P-c -P-b -P-u -P-o "$here/dist/man/$1.1"
}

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
    mkdir -p "$folder/doc"
    for page in "${pages[@]}"; do
        pageText "$page" | sed 's/$/\r/' >"$folder/doc/$page.txt"
    done
    packZip "$1"
}

windows rxlog-windows-x64 "$3" x86_64-w64-mingw32-strip "64-bit (x64)"
windows rxlog-windows-x86 "$4" i686-w64-mingw32-strip "32-bit (x86)"

folder="$stage/rxlog-linux-x86_64"
mkdir -p "$folder"
for file in rxlog boardtool rxlogctl libPCIAccessDll.so; do
    strip --strip-debug -o "$folder/$file" "$linux/bin/$file"
done
readme README-linux.txt rxlog-linux-x86_64 "x86-64" >"$folder/README.txt"
cp "$here/dist/60-rxlog.rules" "$here/dist/rxlogctl.bash" "$folder/"
mkdir -p "$folder/man"
for page in "${pages[@]}"; do
    cp "$here/dist/man/$page.1" "$folder/man/"
done
tar -C "$stage" --owner=0 --group=0 --numeric-owner --mode=go-w --sort=name \
    --mtime="@$SOURCE_DATE_EPOCH" -cf - rxlog-linux-x86_64 | gzip -n >"$into/rxlog-linux-x86_64.tar.gz"
ls -l "$into"
