# Sourced by the start-up benchmarks.
#
# start_xvfb [SCREEN]: the desktop tests' own (an Xvfb server with its
# display number in "$dir/display", DISPLAY exported, $xvfb its pid).
. "$(dirname "$0")/../../tests/support/xvfb.sh"

# start_bench_x: what the start-up benchmarks run Quaverly in: a private
# folder $dir (removed at exit, with the server, its client and any $app),
# an Xvfb server, the XDG folders in $dir, and a settings file that shows the
# main dialog at once (logo delay 0). One X client stays connected, as a
# desktop's window manager and panel do: an X server whose last client
# leaves resets itself, and the next program to start would wait for that.
start_bench_x() {
    dir=$(mktemp -d)
    trap 'kill ${app-} $spy $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$dir"' EXIT
    chmod 700 "$dir"
    start_xvfb
    export XDG_CONFIG_HOME="$dir" XDG_RUNTIME_DIR="$dir"
    unset QT_QPA_PLATFORM
    xprop -root -spy >/dev/null 2>&1 &
    spy=$!
    printf 'mpg123\r\n\r\n0\r\n' >"$dir/quaverly.ini"
}
