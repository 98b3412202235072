# Sourced by the desktop tests. start_xvfb [SCREEN]: an Xvfb server of the
# test's own (SCREEN defaults to 1024x768x24), its display number written
# into "$dir/display"; waits until it answers (a test without it ends as a
# failure), exports DISPLAY and sets $xvfb to the server's pid for the
# test's clean-up. Needs $dir.
# One client of the script's own stays connected until the server ends: a
# server its last client leaves resets itself, and the next program to start
# would wait for that (or meet it half done).
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 "${1:-1024x768x24}" -nolisten tcp 3>"$dir/display" 2>/dev/null &
    xvfb=$!
    waited=0
    until [ -s "$dir/display" ]; do
        waited=$((waited + 1))
        [ $waited -gt 200 ] && { echo "FAIL: no Xvfb"; exit 1; }
        sleep 0.05
    done
    export DISPLAY=:$(cat "$dir/display")
    xprop -root -spy >/dev/null 2>&1 &
}
