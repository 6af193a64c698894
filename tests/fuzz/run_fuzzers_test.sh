#!/usr/bin/env bash
# fuzz/run_fuzzers.sh on a made-up tree, with stand-ins for the fuzz targets that note how
# they were run and print libFuzzer's final statistics: every target the build made runs,
# from its seeds, and the script fails when a target has no seed corpus (running it anyway)
# or a seed corpus has no target.
#   tests/fuzz/run_fuzzers_test.sh <fuzz/run_fuzzers.sh>
set -euo pipefail

runner=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

# A tree in $scratch/$1 with the targets of $2 built and seed folders for those of $3.
makeTree() {
    local tree=$scratch/$1
    mkdir -p "$tree/fuzz" "$tree/build/bin"
    cp "$runner" "$tree/fuzz/run_fuzzers.sh"
    : >"$tree/build/fuzz_targets.txt"
    for target in $2; do
        echo "$target" >>"$tree/build/fuzz_targets.txt"
        cat >"$tree/build/bin/$target" <<'STUB'
#!/bin/sh
echo "$@" >"$(dirname "$0")/../ran-$(basename "$0")"
echo "stat::number_of_executed_units: 7"
echo "stat::average_exec_per_sec: 70"
STUB
        chmod +x "$tree/build/bin/$target"
    done
    for target in $3; do
        mkdir -p "$tree/fuzz/some/corpus/$target"
        echo seed >"$tree/fuzz/some/corpus/$target/seed"
    done
}

# Runs the tree's script; its output goes to $scratch/$1.out, its status is returned.
run() {
    local status=0
    "$scratch/$1/fuzz/run_fuzzers.sh" "$scratch/$1/build" 1 >"$scratch/$1.out" 2>&1 || status=$?
    return $status
}

ranWith() {
    cat "$scratch/$1/build/ran-$2" 2>/dev/null
}

makeTree complete "alpha_fuzz beta_fuzz" "alpha_fuzz beta_fuzz"
run complete || fail "every target with seeds: the script failed: $(cat "$scratch/complete.out")"
for target in alpha_fuzz beta_fuzz; do
    [[ $(ranWith complete $target) == *"/some/corpus/$target/ "* ]] ||
        fail "$target did not run from its seeds: '$(ranWith complete $target)'"
done

makeTree seedless "alpha_fuzz beta_fuzz" "alpha_fuzz"
if run seedless; then fail "a target without seeds went unnoticed"; fi
grep -q "beta_fuzz: no seed corpus" "$scratch/seedless.out" ||
    fail "the target without seeds was not named: $(cat "$scratch/seedless.out")"
[[ -n $(ranWith seedless beta_fuzz) ]] || fail "the target without seeds did not run"
[[ -n $(ranWith seedless alpha_fuzz) ]] || fail "the target with seeds did not run"

makeTree stale "alpha_fuzz" "alpha_fuzz gamma_fuzz"
if run stale; then fail "seeds without a target went unnoticed"; fi
grep -q "gamma_fuzz: seed corpus .*, but no fuzz target of that name" "$scratch/stale.out" ||
    fail "the seeds without a target were not named: $(cat "$scratch/stale.out")"

[ $failures -eq 0 ] && echo "run_fuzzers.sh runs every target and tells what is missing"
exit $((failures > 0))
