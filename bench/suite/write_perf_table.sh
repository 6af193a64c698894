#!/bin/sh
# Puts the performance suite's table into the README's performance section, between its
# marker comments, with the machine it was measured on; nothing else in the README changes.
# The section (a "## Performance" heading and the markers) is added at the end when missing.
# Usage: write_perf_table.sh TABLE README
set -eu
table=$1
readme=$2
begin='<!-- perf-table begin -->'
end='<!-- perf-table end -->'

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
section=$(mktemp)
updated=$(mktemp)
trap 'rm -f "$section" "$updated"' EXIT
{
    echo "$begin"
    echo "Machine: $cpu, $(nproc) cores, Linux $(uname -r); measured" \
         "$(date -u '+%Y-%m-%d %H:%M UTC')."
    echo
    cat "$table"
    echo "$end"
} > "$section"

if ! grep -qxF "$begin" "$readme"; then
    printf '\n## Performance\n\n%s\n%s\n' "$begin" "$end" >> "$readme"
fi
awk -v begin="$begin" -v end="$end" -v section="$section" '
    $0 == begin { while ((getline line < section) > 0) print line; skipping = 1; next }
    $0 == end { skipping = 0; next }
    !skipping { print }
' "$readme" > "$updated"
cat "$updated" > "$readme"
