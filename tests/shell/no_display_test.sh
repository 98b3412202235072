#!/bin/sh
# Started where no display exists, Quaverly says so in one line and exits:
# no crash, no hang, no window.
quaverly=$1
status=0
for display in unset :4711; do
    dir=$(mktemp -d)
    if [ "$display" = unset ]; then
        (cd "$dir" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 20 "$quaverly" >"$dir/out" 2>"$dir/err")
    else
        (cd "$dir" && env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=$display timeout 20 "$quaverly" >"$dir/out" 2>"$dir/err")
    fi
    rc=$?
    lines=$(wc -l <"$dir/err")
    echo "DISPLAY $display: exit $rc, stderr:"; cat "$dir/err"
    if [ "$rc" -eq 0 ] || [ "$rc" -ge 124 ]; then echo "FAIL: exit status $rc"; status=1; fi
    if [ "$lines" -ne 1 ] || ! grep -q "^Quaverly: .*display" "$dir/err"; then echo "FAIL: not one clear line"; status=1; fi
    if [ -s "$dir/out" ]; then echo "FAIL: wrote to standard output"; status=1; fi
    if [ -n "$(ls -A "$dir" | grep -v -e '^out$' -e '^err$')" ]; then echo "FAIL: left files"; status=1; fi
    rm -rf "$dir"
done
exit $status
