#!/usr/bin/env bash
# Builds the fuzzers with clang and runs each for the given number of seconds
# (default 60) on its seed corpus; prints one line per fuzzer with its runs.
# usage: fuzz/run.sh [seconds] [build-folder]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
seconds="${1:-60}"
build="${2:-$here/../build/fuzz}"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" >/dev/null
status=0
for fuzzer in fuzz_record fuzz_note fuzz_rect fuzz_cmdline; do
    corpus="$(mktemp -d)"
    cp "$here/corpus/${fuzzer#fuzz_}/"* "$corpus/"
    log="$(mktemp)"
    mkdir -p "$build/artifacts"
    if "$build/$fuzzer" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
        -artifact_prefix="$build/artifacts/$fuzzer-" "$corpus" >"$log" 2>&1; then
        runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')"
        echo "$fuzzer: ${seconds}s, $runs inputs, no crash"
    else
        echo "$fuzzer: FAILED"
        tail -40 "$log"
        status=1
    fi
    rm -rf "$corpus" "$log"
done
exit $status
