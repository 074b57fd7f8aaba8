#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer) and runs each one.
#   bash scripts/fuzz.sh 600         600 seconds per target; the corpus grows in build-fuzz/corpus
#   bash scripts/fuzz.sh --runs N    N inputs per target on a throw-away copy of the seed corpus
# A failing input is kept in build-fuzz/artifacts and the script fails.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=time
limit=${1:-600}
if [ "${1:-}" = "--runs" ]; then
    mode=runs
    limit=${2:?"--runs needs a number"}
fi

cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DTABLOOM_FUZZ=ON -DTABLOOM_TESTS=OFF >/dev/null
cmake --build build-fuzz --target fuzzers -j"$(nproc)"

artifacts=$PWD/build-fuzz/artifacts
mkdir -p "$artifacts"
if [ "$mode" = runs ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
else
    work=$PWD/build-fuzz/corpus
fi

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
unset LSAN_OPTIONS
summary=()
for target in table_fuzz source_fuzz narrow_fuzz paste_fuzz; do
    mkdir -p "$work/$target"
    cp -n fuzz/corpus/"$target"/* "$work/$target/"
    if [ "$mode" = runs ]; then
        bound=(-runs="$limit")
    else
        bound=(-max_total_time="$limit")
    fi
    log="$work/$target.log"
    echo "== $target"
    if ! ./build-fuzz/fuzz/"$target" "${bound[@]}" -max_len=4096 -print_final_stats=1 \
        -artifact_prefix="$artifacts/$target-" "$work/$target" >"$log" 2>&1; then
        tail -n 60 "$log"
        echo "$target failed; the input is in $artifacts" >&2
        exit 1
    fi
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    seconds=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log")
    summary+=("$target: $executions executions in ${seconds}s, corpus $(ls "$work/$target" | wc -l) inputs")
done
printf '%s\n' "${summary[@]}"
