#!/bin/sh
# Start-up against the floor: exec to the main dialog on screen (logo delay 0)
# and peak RSS, Quaverly and a minimal Qt dialog, on one Xvfb server.
# Usage: bench/startup/run.sh BUILD_DIR [RUNS]
build=${1:-build}; runs=${2:-21}
dir=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null; rm -rf "$dir"' EXIT
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dir/display" 2>/dev/null &
xvfb=$!
for i in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.05; done
export DISPLAY=:$(cat "$dir/display") XDG_CONFIG_HOME="$dir"
unset QT_QPA_PLATFORM
printf 'mpg123\r\n\r\n0\r\n' >"$dir/quaverly.ini"
b=$(cd "$build" && pwd)
cd "$dir" && "$b/bench/startup/bench_startup_driver" "$runs" \
    "$b/bench/startup/bench_startup_minimal" "$b/bench/startup/bench_startup_quaverly"
