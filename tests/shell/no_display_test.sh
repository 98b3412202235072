#!/bin/sh
# Started where no display can be opened, Quaverly says so in one line and
# exits: no crash, no hang, no window. Each case is the display variables
# set (the others unset): none, an X display nobody serves, a Wayland
# socket nobody serves, and both.
quaverly=$1
status=0
for case in "" "DISPLAY=:4711" "WAYLAND_DISPLAY=no-such-compositor" \
            "WAYLAND_DISPLAY=no-such-compositor DISPLAY=:4711" "DISPLAY=:4711 QT_QPA_PLATFORM=xcb"; do
    dir=$(mktemp -d)
    chmod 700 "$dir"
    (cd "$dir" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$dir" \
        DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/no-session-bus" $case \
        timeout 20 "$quaverly" >"$dir/out" 2>"$dir/err")
    rc=$?
    lines=$(wc -l <"$dir/err")
    echo "${case:-no display variable}: exit $rc, stderr:"; cat "$dir/err"
    if [ "$rc" -eq 0 ] || [ "$rc" -ge 124 ]; then echo "FAIL: exit status $rc"; status=1; fi
    if [ "$lines" -ne 1 ] || ! grep -q "^Quaverly: .*display" "$dir/err"; then echo "FAIL: not one clear line"; status=1; fi
    if [ -s "$dir/out" ]; then echo "FAIL: wrote to standard output"; status=1; fi
    if [ -n "$(ls -A "$dir" | grep -v -e '^out$' -e '^err$' -e '^quaverly$')" ]; then echo "FAIL: left files"; status=1; fi
    rm -rf "$dir"
done
exit $status
