# Sourced by the start-up benchmarks: starts an Xvfb server of its own with
# its display number written into "$dir/display", waits until it answers,
# and exports DISPLAY. Sets $xvfb to the server's pid for the caller's trap.
# Usage: start_xvfb [SCREEN]   (default 1024x768x24; needs $dir)
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 "${1:-1024x768x24}" -nolisten tcp 3>"$dir/display" 2>/dev/null &
    xvfb=$!
    for i in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.05; done
    export DISPLAY=:$(cat "$dir/display")
}
