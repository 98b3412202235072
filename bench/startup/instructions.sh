#!/bin/sh
# Instructions (callgrind) from exec to the main dialog on screen, of the
# comparable bare dialog and of Quaverly, on Xvfb without a session bus: a
# figure the machine's load does not move. Each program is counted up to the
# probe's "shown" line (callgrind dumps before its printf); what the threads
# of the process ran meanwhile is in it, the exit is not.
# With QUAVERLY_BENCH_BASE=OTHER_BUILD_DIR, that build's Quaverly is counted too.
# Usage: bench/startup/instructions.sh BUILD_DIR
build=${1:-build}
command -v valgrind >/dev/null || { echo "valgrind missing"; exit 1; }
. "$(dirname "$0")/xvfb.sh"
start_bench_x
unset DBUS_SESSION_BUS_ADDRESS
b=$(cd "$build" && pwd)/bench/startup
set -- "$b/bench_startup_comparable"
[ -n "${QUAVERLY_BENCH_BASE-}" ] && set -- "$@" "$(cd "$QUAVERLY_BENCH_BASE" && pwd)/bench/startup/bench_startup_quaverly"
set -- "$@" "$b/bench_startup_quaverly"
cd "$dir" || exit 1
for program in "$@"; do
    rm -f "$dir"/callgrind.*
    valgrind --tool=callgrind --dump-before=printf --callgrind-out-file="$dir/callgrind.%p" \
        "$program" >/dev/null 2>"$dir/log"
    # The process's own first dump ends at the probe's printf (a child it
    # forks has a file of its own, without such a dump).
    first=$(ls "$dir"/callgrind.*.1 2>/dev/null | head -1)
    [ -n "$first" ] || { cat "$dir/log"; exit 1; }
    count=$(sed -n 's/^summary: //p' "$first")
    printf '%-28s %12s instructions to the dialog on screen\n' "$(basename "$program")" "$count"
done
