#!/bin/sh
# What a flood of the hand-over socket costs the running Quaverly (on Xvfb,
# with the usual limit of 1,024 open files): its main thread's stall, as
# the longest a probe hand-over waited for its answer, and its peak RSS
# against its idle RSS, for 1,000 held connections and for 400 unfinished
# 4 MiB messages. A fresh Quaverly for each flood.
# Usage: bench/startup/hand_over_flood.sh BUILD_DIR [QUAVERLY]
build=${1:-build}
b=$(cd "$build" && pwd)
program=${2:-$b/quaverly}
. "$(dirname "$0")/xvfb.sh"
start_bench_x
cd "$dir" || exit 1
for flood in "held 1000" "unfinished 400"; do
    (ulimit -S -n 1024; exec "$program") 2>/dev/null &
    app=$!
    for i in $(seq 200); do ls "$dir"/quaverly/*.socket >/dev/null 2>&1 && break; sleep 0.05; done
    sleep 1  # the window is up
    echo "--- $flood"
    "$b/bench/startup/bench_hand_over_flood_driver" "$(ls "$dir"/quaverly/*.socket)" "$app" $flood
    kill $app 2>/dev/null; wait $app 2>/dev/null
    rm -f "$dir"/quaverly/*.socket
done
app=
