#!/usr/bin/env bash
# Gives the access library's tests under Wine a pair of COM ports joined like a null-modem
# cable: two pseudo-terminals joined by socat, which the project's Wine prefix sees as COM40
# and COM41. Runs the COM port tests on them, then reads from the Linux side the rate the
# emulator left COM40 at: the logger's divisor 250 is 500000 baud.
# Usage: com_port_pair_under_wine.sh <pciaccess_tests.exe>
set -euo pipefail
tests=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
wine="$root/scripts/wine.sh"
prefix=$("$wine" --prefix-of "$tests")
work=$(mktemp -d)
socat_pid=
cleanup() {
    [ -z "$socat_pid" ] || kill "$socat_pid" 2>/dev/null || true
    rm -f "$prefix/dosdevices/com40" "$prefix/dosdevices/com41"
    rm -rf "$work"
}
trap cleanup EXIT

"$wine" "$tests" --gtest_list_tests >/dev/null  # makes the prefix on first use
socat pty,raw,echo=0,link="$work/com40" pty,raw,echo=0,link="$work/com41" 2>"$work/socat.log" &
socat_pid=$!
for _ in $(seq 50); do
    [ -e "$work/com40" ] && [ -e "$work/com41" ] && break
    sleep 0.1
done
ln -sfn "$work/com40" "$prefix/dosdevices/com40"
ln -sfn "$work/com41" "$prefix/dosdevices/com41"

PCIACCESS_TEST_COM_PAIR="COM40 COM41" "$wine" "$tests" --gtest_filter='ComPortTest.*' \
    >"$work/run.log" 2>&1 || { cat "$work/run.log"; exit 1; }
cat "$work/run.log"
if ! grep -q '\[  PASSED  \] 2 tests\.' "$work/run.log" || grep -q SKIPPED "$work/run.log"; then
    echo "the COM port tests did not all run and pass"
    exit 1
fi
speed=$(stty -F "$work/com40" speed)
if [ "$speed" != 500000 ]; then
    echo "COM40 was left at $speed baud, not the logger's 500000"
    exit 1
fi
echo "COM40 left at $speed baud, the logger's rate"
