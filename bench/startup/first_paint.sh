#!/bin/sh
# Exec to the first paint of the main dialog as the X server sees it (a
# Damage object on the window, bench_first_paint_driver), and peak RSS, of
# Quaverly against its floor: a bare Qt dialog with the main dialog's
# controls in the three template faces Quaverly asks for ("9.WarpSans Bold",
# "10.Tms Rmn", "12.Tms Rmn", mapped to fonts as Quaverly maps them;
# bench_startup_comparable). Interleaved, on one Xvfb server, without a
# session bus. With QUAVERLY_BENCH_BASE=OTHER_BUILD_DIR that build's
# Quaverly runs too, after a second floor run, so each Quaverly starts right
# after a floor.
# Usage: bench/startup/first_paint.sh BUILD_DIR [RUNS]
build=${1:-build}; runs=${2:-31}
unset DBUS_SESSION_BUS_ADDRESS
. "$(dirname "$0")/xvfb.sh"
start_bench_x
b=$(cd "$build" && pwd)/bench/startup
set -- "$b/bench_startup_comparable"
[ -n "${QUAVERLY_BENCH_BASE-}" ] &&
    set -- "$@" "$(cd "$QUAVERLY_BENCH_BASE" && pwd)/bench/startup/bench_startup_quaverly" "$b/bench_startup_comparable"
cd "$dir" && "$b/bench_first_paint_driver" "$runs" "$@" "$b/bench_startup_quaverly"
