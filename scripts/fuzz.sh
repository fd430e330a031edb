#!/usr/bin/env bash
# Builds every libFuzzer target with ASan and UBSan (the whole tree
# instrumented, so the code under test is), runs each for a bounded time, a few
# at once, and folds what they found into the saved corpora, minimised.
# Usage: scripts/fuzz.sh [SECONDS per target, default 60] [TARGET ...]
#   PAVO_FUZZ_JOBS   targets run at once (default 4)
#   PAVO_FUZZ_RUNS   stop a target after this many executions as well (default: time only)
set -euo pipefail

seconds=${1:-60}
shift || true
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/fuzz
saved=$root/tests/fuzz/corpus
jobs=${PAVO_FUZZ_JOBS:-4}
runs=${PAVO_FUZZ_RUNS:--1}
max_len=4096          # saved inputs stay a few KB at most
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
flags+=" -fsanitize-ignorelist=$root/tests/fuzz/sanitizer_ignore.txt"

# The stream target decodes with the runtime's own codecs, built from these.
zlib_source=$(bash "$root/scripts/fetch-source.sh" zlib "$root/build/deps" 2>/dev/null)
bzip2_source=$(bash "$root/scripts/fetch-source.sh" bzip2 "$root/build/deps" 2>/dev/null)
lzma_source=$(bash "$root/scripts/fetch-source.sh" lzma "$root/build/deps" 2>/dev/null)

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DPAVO_FUZZ=ON \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DPAVO_FUZZ_ZLIB_SOURCE="$zlib_source" -DPAVO_FUZZ_BZIP2_SOURCE="$bzip2_source" \
    -DLZMA_SOURCE_DIR="$lzma_source" >/dev/null
if [ $# -gt 0 ]; then targets=("$@"); else mapfile -t targets <"$build/tests/fuzz/targets.txt"; fi
cmake --build "$build" -j "$jobs" --target "${targets[@]}" pavo_fuzz_seeds >/dev/null

# Seeds come from the writer, so they follow the format as it changes.
"$build/tests/fuzz/pavo_fuzz_seeds" "$saved"

# Runs one target; its last line is "target executions cov ft findings saved".
fuzz_one() {
    local target=$1 bin=$build/tests/fuzz/$1
    local work=$build/work/$target findings=$build/findings/$target fresh=$build/merged/$target
    local log=$build/$target.log dict=$root/tests/fuzz/$target.dict
    rm -rf "$work" "$findings" "$fresh"
    mkdir -p "$work" "$findings" "$fresh" "$saved/$target"
    local options=(-max_total_time="$seconds" -runs="$runs" -max_len=$max_len -timeout=10
                   -print_final_stats=1 -artifact_prefix="$findings/")
    [ -f "$dict" ] && options+=(-dict="$dict")
    "$bin" "${options[@]}" "$work" "$saved/$target" >"$log" 2>&1 || true

    # Named inputs (seeds, the cases of past findings) stay as they are; the
    # inputs named by their SHA-1 are replaced by a small set that adds every
    # edge of the old ones and of this run's to theirs (edges only, not hit
    # counts: that keeps a few hundred inputs where counts would keep thousands).
    find "$saved/$target" -regextype posix-extended -type f ! -regex '.*/[0-9a-f]{40}' -exec cp {} "$fresh/" \;
    mkdir -p "$work.old"
    find "$saved/$target" -regextype posix-extended -type f -regex '.*/[0-9a-f]{40}' -exec mv {} "$work.old/" \;
    "$bin" -set_cover_merge=1 -use_counters=0 -max_len=$max_len -timeout=10 "$fresh" "$work.old" "$work" >"$build/$target.merge.log" 2>&1 || {
        # A failed merge must not lose the saved corpus.
        mv "$work.old"/* "$saved/$target/" 2>/dev/null || true
        echo "$target: merge failed, see $build/$target.merge.log" >&2
    }
    rm -rf "$work.old"
    find "$fresh" -regextype posix-extended -type f -regex '.*/[0-9a-f]{40}' -exec cp {} "$saved/$target/" \;

    local executions cov ft found have
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    cov=$(grep -E '^#[0-9]+.*(DONE|cov:)' "$log" | tail -n 1 | sed -n 's/.*cov: \([0-9]*\) ft: \([0-9]*\).*/\1 \2/p')
    found=$(find "$findings" -type f | wc -l)
    have=$(find "$saved/$target" -type f | wc -l)
    echo "$target ${executions:-?} ${cov:-? ?} $found $have"
}

results=$build/results.txt
: >"$results"
running=0
for target in "${targets[@]}"; do
    if [ "$running" -ge "$jobs" ]; then
        wait -n || true
        running=$((running - 1))
    fi
    fuzz_one "$target" | tee -a "$results" &
    running=$((running + 1))
done
wait

echo
printf '%-32s %12s %7s %8s %9s %6s\n' target executions cov ft findings saved
status=0
while read -r target executions cov ft found have; do
    printf '%-32s %12s %7s %8s %9s %6s\n' "$target" "$executions" "$cov" "$ft" "$found" "$have"
    if [ "$found" != 0 ]; then
        status=1
        for f in "$build/findings/$target"/*; do
            echo "  $f: $(od -An -tx1 -v "$f" | head -c 300 | tr -s ' \n' ' ')"
        done
    fi
done < <(sort "$results")
exit $status
