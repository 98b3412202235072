#!/bin/sh
# Idle cost of Quaverly with and without a session bus: the voluntary and
# involuntary context switches of all its threads, and its CPU time, over
# 10 s with nothing playing, on Xvfb. The bus run also counts the messages
# Quaverly sends meanwhile (dbus-monitor).
# With QUAVERLY_BENCH_REMEMBERED=1 it is the desktop launch instead, with a
# remembered list of 100 entries brought back (its files there), whose
# state file is written only when something changes.
# Usage: bench/startup/idle_wakeups.sh BUILD_DIR [SECONDS]
build=${1:-build}; seconds=${2:-10}
quaverly=$(cd "$build" && pwd)/quaverly
if [ -z "${QUAVERLY_BENCH_OWN_BUS-}" ]; then
    echo "== without a session bus"
    env -u DBUS_SESSION_BUS_ADDRESS QUAVERLY_BENCH_OWN_BUS=none sh "$0" "$@"
    echo "== with a session bus (media controls connected)"
    QUAVERLY_BENCH_OWN_BUS=bus exec dbus-run-session -- sh "$0" "$@"
fi
dir=$(mktemp -d)
trap 'kill $app $xvfb $monitor 2>/dev/null; rm -rf "$dir"' EXIT
. "$(dirname "$0")/xvfb.sh"
start_xvfb
export XDG_CONFIG_HOME="$dir" XDG_RUNTIME_DIR="$dir"
unset QT_QPA_PLATFORM
printf 'mpg123\r\n\r\n0\r\n' >"$dir/quaverly.ini"
if [ "$QUAVERLY_BENCH_OWN_BUS" = bus ]; then
    dbus-monitor --session "sender='org.mpris.MediaPlayer2.quaverly'" >"$dir/sent" 2>/dev/null &
    monitor=$!
fi
launch=
if [ -n "${QUAVERLY_BENCH_REMEMBERED-}" ]; then
    export XDG_DATA_HOME="$dir/data"
    mkdir -p "$dir/data/quaverly" "$dir/music"
    cp "$dir/quaverly.ini" "$dir/data/quaverly/"
    entries=
    for i in $(seq 100); do
        : >"$dir/music/track $i.mp3"
        entries="$entries${entries:+,}{\"path\": \"$dir/music/track $i.mp3\", \"song\": \"\"}"
    done
    printf '{"format": 1, "entries": [%s], "current": 7, "position_ms": 5000, "paused": false}\n' \
        "$entries" >"$dir/data/quaverly/quaverly-state.json"
    launch=--desktop-launch
fi
(cd "$dir" && exec "$quaverly" $launch) 2>/dev/null &
app=$!
sleep 3  # start-up done, bus connected
switches() {
    cat /proc/$app/task/*/status | awk '/^voluntary_ctxt_switches/ {v += $2} /^nonvoluntary_ctxt_switches/ {n += $2} END {print v, n}'
}
cpu() { awk '{print $14 + $15}' /proc/$app/stat; }
threads=$(ls /proc/$app/task | wc -l)
if [ "$QUAVERLY_BENCH_OWN_BUS" = bus ]; then
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.mpris.MediaPlayer2.quaverly | grep -q 'boolean true' ||
        echo "media controls not on the bus"
fi
sent_before=$( [ -f "$dir/sent" ] && grep -c '^signal\|^method' "$dir/sent" || echo 0)
set -- $(switches); v0=$1; n0=$2; c0=$(cpu)
sleep "$seconds"
set -- $(switches); v1=$1; n1=$2; c1=$(cpu)
sent_after=$( [ -f "$dir/sent" ] && grep -c '^signal\|^method' "$dir/sent" || echo 0)
echo "threads $threads; over ${seconds} s idle: voluntary switches $((v1 - v0)), involuntary $((n1 - n0)), CPU ticks $((c1 - c0)), bus messages sent $((sent_after - sent_before))"
