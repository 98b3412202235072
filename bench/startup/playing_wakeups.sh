#!/bin/sh
# The cost of Quaverly while a track plays, with the media controls on a
# session bus: the context switches of its main thread and of all its
# threads, and its CPU time, over 10 s of a 60 s tagged MP3 (made by lame)
# played by a stand-in player that only sleeps, on Xvfb. The status line's
# time ticks once a second, so the main thread should wake about 10 times.
# Usage: bench/startup/playing_wakeups.sh BUILD_DIR [SECONDS]
build=${1:-build}; seconds=${2:-10}
quaverly=$(cd "$build" && pwd)/quaverly
if [ -z "${QUAVERLY_BENCH_OWN_BUS-}" ]; then
    QUAVERLY_BENCH_OWN_BUS=bus exec dbus-run-session -- sh "$0" "$@"
fi
dir=$(mktemp -d)
trap 'kill $app $xvfb 2>/dev/null; rm -rf "$dir"' EXIT
. "$(dirname "$0")/xvfb.sh"
start_xvfb
export XDG_CONFIG_HOME="$dir" XDG_RUNTIME_DIR="$dir" XDG_DATA_HOME="$dir"
unset QT_QPA_PLATFORM
[ -n "${QUAVERLY_BENCH_NO_MITSHM-}" ] && export QT_XCB_NO_MITSHM=1
head -c $((60 * 44100 * 4)) /dev/zero |
    lame --quiet -r -s 44.1 --bitwidth 16 --signed --little-endian -m s -b 128 \
        --tt "Morning Tone" --ta "The Band" - "$dir/track.mp3" 2>/dev/null
printf '#!/bin/sh\nexec sleep 1000\n' >"$dir/player"
chmod +x "$dir/player"
# A desktop launch keeps its files in $XDG_DATA_HOME/quaverly.
mkdir "$dir/quaverly"
printf '%s/player\r\n\r\n0\r\n' "$dir" >"$dir/quaverly/quaverly.ini"
(cd "$dir" && exec "$quaverly" --desktop-launch "$dir/track.mp3") 2>/dev/null &
app=$!
sleep 3  # start-up done, the track plays
[ -n "${QUAVERLY_BENCH_DEBUG-}" ] && ps -eo pid,ppid,args | grep -F -e "$dir" -e "sleep 1000" | grep -v grep
main_switches() { awk '/^voluntary_ctxt_switches/ {v = $2} /^nonvoluntary_ctxt_switches/ {n = $2} END {print v, n}' /proc/$app/task/$app/status; }
all_switches() {
    cat /proc/$app/task/*/status | awk '/^voluntary_ctxt_switches/ {v += $2} /^nonvoluntary_ctxt_switches/ {n += $2} END {print v, n}'
}
# "NAME VOLUNTARY" for each thread.
per_thread() { for t in /proc/$app/task/*; do printf '%s:%s %s\n' "${t##*/}" "$(tr ' ' _ <"$t/comm")" "$(awk '/^voluntary_ctxt_switches/ {print $2}' "$t/status")"; done | sort; }
cpu() { awk '{print $14 + $15}' /proc/$app/stat; }
ps -eo args | grep -q "^sleep 1000" || echo "no player runs"
set -- $(main_switches); mv0=$1; mn0=$2
set -- $(all_switches); v0=$1; n0=$2; c0=$(cpu)
per_thread >"$dir/threads-before"
sleep "$seconds"
per_thread >"$dir/threads-after"
set -- $(main_switches); mv1=$1; mn1=$2
set -- $(all_switches); v1=$1; n1=$2; c1=$(cpu)
join "$dir/threads-before" "$dir/threads-after" | awk '$3 != $2 { printf "  thread %s: %d voluntary\n", $1, $3 - $2 }'
echo "over ${seconds} s of a playing track: main thread voluntary switches $((mv1 - mv0)), involuntary $((mn1 - mn0)); all threads voluntary $((v1 - v0)), involuntary $((n1 - n0)); CPU ticks $((c1 - c0))"
