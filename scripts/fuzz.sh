#!/bin/sh
# Runs each fuzz target for a bounded time and folds new small inputs into the
# saved corpus. Usage: scripts/fuzz.sh [SECONDS per target, default 60]
set -eu

seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/fuzz
saved=$root/tests/fuzz/corpus
max_len=4096          # saved inputs stay a few KB at most
max_saved=40          # and a few dozen per target
targets="fuzz_records fuzz_language fuzz_markup"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DPAVO_FUZZ=ON >/dev/null
# shellcheck disable=SC2086
cmake --build "$build" --target $targets pavo_fuzz_seeds >/dev/null

# Seeds come from the writer, so they follow the format as it changes.
"$build/tests/fuzz/pavo_fuzz_seeds" "$saved"

status=0
for target in $targets; do
    work=$build/work/$target
    findings=$build/findings/$target
    merged=$build/merged/$target
    rm -rf "$work" "$merged"
    mkdir -p "$work" "$findings" "$merged"
    cp "$saved/$target"/* "$work"/

    log=$build/$target.log
    "$build/tests/fuzz/$target" -max_total_time="$seconds" -max_len=$max_len -timeout=10 \
        -print_final_stats=1 -artifact_prefix="$findings/" "$work" >"$log" 2>&1 || true
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    found=$(find "$findings" -type f | wc -l)
    echo "$target: ${executions:-?} executions, $found findings"
    if [ "$found" -ne 0 ]; then
        status=1
        find "$findings" -type f -exec sh -c 'echo "  $1: $(od -An -tx1 -v "$1" | head -c 300 | tr -s " \n" " ")"' _ {} \;
    fi

    # A minimal set that keeps the coverage of the saved corpus and the new inputs.
    "$build/tests/fuzz/$target" -merge=1 -max_len=$max_len "$merged" "$saved/$target" "$work" \
        >"$build/$target.merge.log" 2>&1 || true
    seeds=$(cd "$saved/$target" && for f in seed_*; do sha1sum "$f" | cut -d' ' -f1; done)
    have=$(find "$saved/$target" -type f | wc -l)
    added=0
    # Smallest first; files named by their SHA-1, so a seed's copy is recognised.
    for f in $(ls -Sr "$merged"); do
        [ "$have" -ge $max_saved ] && break
        echo "$seeds" | grep -qx "$f" && continue
        [ -e "$saved/$target/$f" ] && continue
        cp "$merged/$f" "$saved/$target/$f"
        have=$((have + 1))
        added=$((added + 1))
    done
    echo "$target: $added inputs added to tests/fuzz/corpus/$target ($have saved)"
done
exit $status
