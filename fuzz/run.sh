#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang (in build-fuzz, or $ZAZODUR_FUZZ_BUILD)
# and runs each for SECONDS (default 60), starting from the seeds in
# fuzz/corpus/<harness>/. New inputs go to the build folder's corpus, never
# into the source tree; a finding stops the script with the harness's report
# and leaves the input as <build>/findings/<harness>-crash-...
#   fuzz/run.sh [SECONDS] [HARNESS...]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
build=${ZAZODUR_FUZZ_BUILD:-$root/build-fuzz}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER="${ZAZODUR_FUZZ_CXX:-clang++}" -DZAZODUR_FUZZ=ON \
    -DZAZODUR_BUILD_GUI=OFF -DZAZODUR_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
    for exe in "$build"/bin/fuzz_*; do harnesses+=("$(basename "$exe" | sed 's/^fuzz_//')"); done
fi

# Leaks are findings too; UBSan stops at the first report.
export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
mkdir -p "$build/findings"
for name in "${harnesses[@]}"; do
    seeds="$root/fuzz/corpus/$name"
    work="$build/corpus/$name"
    mkdir -p "$work" "$seeds"
    dict=()
    [ -f "$root/fuzz/dict/$name.dict" ] && dict=(-dict="$root/fuzz/dict/$name.dict")
    echo "== fuzz_$name for ${seconds}s"
    if ! "$build/bin/fuzz_$name" "$work" "$seeds" "${dict[@]}" \
        -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=4096 \
        -print_final_stats=1 -artifact_prefix="$build/findings/$name-" \
        </dev/null >"$build/findings/$name.log" 2>&1; then
        tail -n 60 "$build/findings/$name.log"
        echo "fuzz_$name found a problem; the input is in $build/findings/" >&2
        exit 1
    fi
    grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|Done)' "$build/findings/$name.log" || true
done
