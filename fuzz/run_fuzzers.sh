#!/usr/bin/env bash
# Runs every fuzz target the build made (the list CMake writes to
# <build dir>/fuzz_targets.txt), one after the other, for a set time each, starting from its
# checked-in seed corpus (fuzz/<folder>/corpus/<target>/): hand-made seeds named for what
# they hold, and in from_long_runs/ the inputs that long runs found to reach new code (a
# libFuzzer -merge=1 of their corpora), so even the short runs of `make test` start deep.
#   fuzz/run_fuzzers.sh <build dir> <seconds per target> [more libFuzzer options]
# Inputs that add coverage go to <build dir>/corpus/<target>/, so the seeds stay as they
# are and later runs go on from there. An input that breaks a property or crashes is kept
# as <build dir>/findings/<target>-crash-..., its log is shown, and the script fails. It
# also fails when a target has no seed corpus (the target still runs, from nothing) and
# when a seed corpus has no target, so neither goes unnoticed.
set -euo pipefail

build=$(cd "$1" && pwd)
seconds=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)

mkdir -p "$build/findings" "$build/logs"
failed=()
mapfile -t targets <"$build/fuzz_targets.txt"
for seeds in "$here"/*/corpus/*/; do
    target=$(basename "$seeds")
    if [[ " ${targets[*]} " != *" $target "* ]]; then
        echo "$target: seed corpus $seeds, but no fuzz target of that name"
        failed+=("$target")
    fi
done
for target in "${targets[@]}"; do
    seeds=("$here"/*/corpus/"$target"/)
    if [ ! -d "${seeds[0]}" ]; then
        echo "$target: no seed corpus (fuzz/<folder>/corpus/$target/); running it from nothing"
        failed+=("$target")
        seeds=()
    fi
    work="$build/corpus/$target"
    log="$build/logs/$target.log"
    mkdir -p "$work"
    if "$build/bin/$target" "$work" "${seeds[@]}" -max_total_time="$seconds" \
        -print_final_stats=1 -artifact_prefix="$build/findings/$target-" "$@" >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
        echo "$target: $runs executions, $rate per second, no finding"
        echo "$(date -u +%FT%TZ) $target $runs" >>"$build/executions.txt"
    else
        echo "$target: FINDING (log: $log)"
        grep -E 'property broken|ERROR|SUMMARY|Test unit written' "$log" || tail -n 30 "$log"
        failed+=("$target")
    fi
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz targets with findings or without seeds: ${failed[*]}"
    exit 1
fi
