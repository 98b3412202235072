#!/bin/sh
# A launch that hands its files to the running Quaverly: exec to exit, with
# one file and without files (only raising the window), on Xvfb, with the
# running Quaverly's own start-up for comparison.
# Usage: bench/startup/hand_over.sh BUILD_DIR [RUNS]
build=${1:-build}; runs=${2:-31}
b=$(cd "$build" && pwd)
. "$(dirname "$0")/xvfb.sh"
start_bench_x
printf 'x' >"$dir/a.mp3"
cd "$dir" || exit 1
"$b/quaverly" 2>/dev/null &
app=$!
for i in $(seq 200); do ls "$dir"/quaverly/*.socket >/dev/null 2>&1 && break; sleep 0.05; done
sleep 1  # the window is up
echo "handing over one file:  $("$b/bench/startup/bench_hand_over_driver" "$runs" "$b/quaverly" "$dir/a.mp3")"
echo "without files (raise):  $("$b/bench/startup/bench_hand_over_driver" "$runs" "$b/quaverly")"
echo "--version (no hand-over): $("$b/bench/startup/bench_hand_over_driver" "$runs" "$b/quaverly" --version)"
