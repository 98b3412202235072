#!/bin/sh
# Start-up against the floor: exec to the main dialog on screen (logo delay 0)
# and peak RSS, Quaverly and a minimal Qt dialog, interleaved, on one Xvfb server.
# Usage: bench/startup/run.sh BUILD_DIR [RUNS]
build=${1:-build}; runs=${2:-21}
dir=$(mktemp -d)
trap 'kill $spy $xvfb 2>/dev/null; rm -rf "$dir"' EXIT
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dir/display" 2>/dev/null &
xvfb=$!
for i in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.05; done
export DISPLAY=:$(cat "$dir/display") XDG_CONFIG_HOME="$dir" XDG_RUNTIME_DIR="$dir"
unset QT_QPA_PLATFORM
# A client that stays, as a desktop's window manager and panel do: an X
# server whose last client leaves resets itself, and the next program to
# start would wait for that reset.
xprop -root -spy >/dev/null 2>&1 &
spy=$!
chmod 700 "$dir"
printf 'mpg123\r\n\r\n0\r\n' >"$dir/quaverly.ini"
b=$(cd "$build" && pwd)
cd "$dir" && "$b/bench/startup/bench_startup_driver" "$runs" \
    "$b/bench/startup/bench_startup_minimal" "$b/bench/startup/bench_startup_quaverly"
