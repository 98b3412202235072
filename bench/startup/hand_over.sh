#!/bin/sh
# A launch that hands its files to the running Quaverly: exec to exit, with
# one file and without files (only raising the window), on Xvfb, with the
# running Quaverly's own start-up for comparison.
# Usage: bench/startup/hand_over.sh BUILD_DIR [RUNS]
build=${1:-build}; runs=${2:-31}
b=$(cd "$build" && pwd)
dir=$(mktemp -d)
trap 'kill $app $spy $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$dir"' EXIT
. "$(dirname "$0")/xvfb.sh"
start_xvfb
chmod 700 "$dir"
export XDG_CONFIG_HOME="$dir" XDG_RUNTIME_DIR="$dir"
unset QT_QPA_PLATFORM
xprop -root -spy >/dev/null 2>&1 &
spy=$!
printf 'mpg123\r\n\r\n0\r\n' >"$dir/quaverly.ini"
printf 'x' >"$dir/a.mp3"
cd "$dir" || exit 1
"$b/quaverly" 2>/dev/null &
app=$!
for i in $(seq 200); do ls "$dir"/quaverly/*.socket >/dev/null 2>&1 && break; sleep 0.05; done
sleep 1  # the window is up
echo "handing over one file:  $("$b/bench/startup/bench_hand_over_driver" "$runs" "$b/quaverly" "$dir/a.mp3")"
echo "without files (raise):  $("$b/bench/startup/bench_hand_over_driver" "$runs" "$b/quaverly")"
echo "--version (no hand-over): $("$b/bench/startup/bench_hand_over_driver" "$runs" "$b/quaverly" --version)"
