#!/bin/sh
# What each program sends to the X server from exec to exit (the probe ends
# it once the dialog is on screen): the requests' bytes, the images put
# through the connection (PutImage, with their sizes), those handed over in
# shared memory (MIT-SHM PutImage) and the copies from a server-side pixmap
# to the window (CopyArea), of the comparable bare dialog and of Quaverly,
# on Xvfb without a session bus. The X connection is tunnelled through
# xtrace (Debian package xtrace), which logs every request.
# With QUAVERLY_BENCH_BASE=OTHER_BUILD_DIR, that build's Quaverly is counted too.
# With QUAVERLY_BENCH_KEEP=DIR, each program's whole log is kept in DIR.
# Usage: bench/startup/x_traffic.sh BUILD_DIR
build=${1:-build}
command -v xtrace >/dev/null || { echo "xtrace missing"; exit 1; }
. "$(dirname "$0")/xvfb.sh"
start_bench_x
unset DBUS_SESSION_BUS_ADDRESS
# xtrace's own display: the first number with neither a socket nor a lock.
fake=200
while [ -e "/tmp/.X11-unix/X$fake" ] || [ -e "/tmp/.X$fake-lock" ]; do fake=$((fake + 1)); done
b=$(cd "$build" && pwd)/bench/startup
set -- "$b/bench_startup_comparable"
[ -n "${QUAVERLY_BENCH_BASE-}" ] && set -- "$@" "$(cd "$QUAVERLY_BENCH_BASE" && pwd)/bench/startup/bench_startup_quaverly"
set -- "$@" "$b/bench_startup_quaverly"
cd "$dir" || exit 1
n=0
for program in "$@"; do
    n=$((n + 1))
    log="$dir/trace.$n"
    xtrace -n -s -D ":$fake" -d "$DISPLAY" -o "$log" -- "$program" >/dev/null 2>&1
    [ -n "${QUAVERLY_BENCH_KEEP-}" ] && cp "$log" "$QUAVERLY_BENCH_KEEP/$(basename "$program").$n.xtrace"
    # Request lines read "000:<:SEQ: LENGTH: Request(...)": the client's.
    printf '%s\n' "$(basename "$program")"
    awk -F': *' '
        $2 == "<" && $4 ~ /^[0-9]+$/ {
            bytes += $4
            if ($0 ~ /: Request\(72\): PutImage /) {
                puts++; putBytes += $4
                match($0, /width=[0-9]+ height=[0-9]+/)
                sizes = sizes " " substr($0, RSTART, RLENGTH)
            }
            if ($0 ~ /: MIT-SHM-Request\([0-9,]+\): PutImage /) {
                shm++
                match($0, /src-width=[0-9]+ src-height=[0-9]+/)
                shmSizes = shmSizes " " substr($0, RSTART, RLENGTH)
            }
            if ($0 ~ /: Request\(62\): CopyArea /) copies++
        }
        END {
            gsub(/width=/, "", sizes); gsub(/ height=/, "x", sizes)
            gsub(/src-width=/, "", shmSizes); gsub(/ src-height=/, "x", shmSizes)
            printf "  requests %d bytes; PutImage %d (%d bytes:%s); MIT-SHM PutImage %d (%s); CopyArea %d\n",
                bytes, puts, putBytes, sizes, shm, substr(shmSizes, 2), copies
        }' "$log"
done
