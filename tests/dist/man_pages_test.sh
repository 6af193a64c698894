#!/usr/bin/env bash
# The manual pages of the Linux release archive, each checked by groff's man macros with
# every warning on: a page passes when groff prints nothing and ends with status 0, and it
# must be a man page at all (its .TH line and a NAME section), so an empty or truncated file
# does not pass for a clean one.
#   tests/dist/man_pages_test.sh <page>...
set -uo pipefail

failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

command -v groff >/dev/null || {
    echo "FAILED: groff is not installed (Debian package groff-base)"
    exit 1
}
for page in "$@"; do
    if [[ ! -s $page ]]; then
        fail "$page is missing or empty"
        continue
    fi
    output=$(groff -man -ww -z "$page" 2>&1)
    status=$?
    [[ $status -eq 0 ]] || fail "$page: groff ended with status $status"
    [[ -z $output ]] || fail "$page: groff printed:"$'\n'"$output"
    name=$(basename "$page" .1)
    grep -q "^\.TH ${name^^} 1 " "$page" || fail "$page has no '.TH ${name^^} 1' line"
    grep -q '^\.SH NAME$' "$page" || fail "$page has no NAME section"
done
[[ $# -gt 0 ]] || fail "no page given"
if ((failures > 0)); then
    echo "$failures check(s) failed"
    exit 1
fi
echo "$# page(s) clean"
