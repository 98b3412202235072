#!/bin/sh
# Start-up against two floors: exec to the main dialog on screen (logo delay
# 0) and peak RSS of a one-label Qt dialog, of a bare Qt dialog with the
# controls of Quaverly's main dialog (bench_startup_comparable), and of
# Quaverly, interleaved, on one Xvfb server; without a session bus and with
# a private one (dbus-run-session), which Quaverly and the comparable dialog
# connect to after their first paint.
# With QUAVERLY_BENCH_BASE=OTHER_BUILD_DIR, that build's Quaverly runs too
# (a before-and-after in one run), and the comparable dialog a second time
# between the two: each Quaverly then starts right after a comparable
# dialog, as a program that starts right after a Quaverly was measured up to
# a tenth slower.
# Usage: bench/startup/run.sh BUILD_DIR [RUNS] [both|nobus|bus]
build=${1:-build}; runs=${2:-21}; buses=${3:-both}
if [ -z "${QUAVERLY_BENCH_OWN_BUS-}" ]; then
    case $buses in
    both|nobus)
        echo "== without a session bus"
        env -u DBUS_SESSION_BUS_ADDRESS QUAVERLY_BENCH_OWN_BUS=none sh "$0" "$build" "$runs" || exit ;;
    esac
    case $buses in
    both|bus)
        echo "== with a private session bus"
        QUAVERLY_BENCH_OWN_BUS=bus dbus-run-session -- sh "$0" "$build" "$runs" || exit ;;
    esac
    exit 0
fi
. "$(dirname "$0")/xvfb.sh"
start_bench_x
b=$(cd "$build" && pwd)/bench/startup
set -- "$b/bench_startup_minimal" "$b/bench_startup_comparable"
[ -n "${QUAVERLY_BENCH_BASE-}" ] &&
    set -- "$@" "$(cd "$QUAVERLY_BENCH_BASE" && pwd)/bench/startup/bench_startup_quaverly" "$b/bench_startup_comparable"
cd "$dir" && "$b/bench_startup_driver" "$runs" "$@" "$b/bench_startup_quaverly"
