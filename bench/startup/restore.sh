#!/bin/sh
# The desktop launch's start-up, exec to the main dialog on screen, with a
# remembered list of 100 entries (their files there) against an empty one,
# interleaved on one Xvfb server, without a session bus. The list comes back
# after the first paint, so the two should differ by no more than the
# reading of the state file.
# Usage: bench/startup/restore.sh BUILD_DIR [RUNS]
build=${1:-build}; runs=${2:-41}
. "$(dirname "$0")/xvfb.sh"
unset DBUS_SESSION_BUS_ADDRESS
start_bench_x
b=$(cd "$build" && pwd)/bench/startup
mkdir -p "$dir/remembered" "$dir/empty" "$dir/music"
cp "$dir/quaverly.ini" "$dir/remembered/"
cp "$dir/quaverly.ini" "$dir/empty/"
entries=
for i in $(seq 100); do
    track="$dir/music/Artist $i - A song with a longer title $i.mp3"
    : >"$track"
    entries="$entries${entries:+,}{\"path\": \"$track\", \"song\": \"\"}"
done
printf '{"format": 1, "entries": [%s], "current": 57, "position_ms": 61000, "paused": false}\n' \
    "$entries" >"$dir/remembered/quaverly-state.json"
cd "$dir" && "$b/bench_startup_driver" "$runs" "$b/bench_startup_empty" "$b/bench_startup_remembered"
