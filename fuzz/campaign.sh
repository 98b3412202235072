#!/bin/sh
# A long fuzzing campaign: every target (or those named) for RUNS executions
# each, one after another, on at most WORKERS cores. Corpora grow in
# BUILD/fuzz/corpus/<target>; crashes land in BUILD/fuzz/findings/<target>.
# "Every target" is the list the build writes (BUILD/fuzz/targets.txt), so a
# target added to fuzz/CMakeLists.txt is in the campaign without more ado.
# Usage: fuzz/campaign.sh [BUILD_DIR] [RUNS] [WORKERS] [TARGET...]
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build-fuzz}; RUNS=${2:-10000000}; WORKERS=${3:-1}
shift $(( $# < 3 ? $# : 3 ))
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DQUAVERLY_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j "$WORKERS"
TARGETS=${*:-$(cat "$BUILD/fuzz/targets.txt")}
if [ -z "$TARGETS" ]; then
    echo "campaign.sh: the build lists no fuzz targets ($BUILD/fuzz/targets.txt)" >&2
    exit 1
fi
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
for t in $TARGETS; do
    work="$BUILD/fuzz/corpus/$t"; findings="$BUILD/fuzz/findings/$t"
    mkdir -p "$work" "$findings"
    per=$(( RUNS / WORKERS ))
    echo "=== $t: $RUNS executions on $WORKERS worker(s) ==="
    i=0
    while [ "$i" -lt "$WORKERS" ]; do
        "$BUILD/fuzz/fuzz_$t" -runs="$per" -max_len=4096 -print_final_stats=1 \
            -artifact_prefix="$findings/" "$work" "$ROOT/fuzz/corpus/$t" \
            >"$BUILD/fuzz/$t.$i.log" 2>&1 &
        i=$((i + 1))
    done
    wait
    grep -h "stat::number_of_executed_units\|stat::new_units_added" "$BUILD/fuzz/$t".*.log || true
    echo "findings: $(ls "$findings" | wc -l)"
done
