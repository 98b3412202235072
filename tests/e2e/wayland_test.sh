#!/bin/sh
# Quaverly under a Wayland compositor (weston's headless backend) with no X
# display: it runs natively, its windows carry the desktop entry's name as
# their application id, and a termination signal ends it cleanly.
quaverly=$1
command -v weston >/dev/null || { echo "weston missing"; exit 77; }
[ -e /usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqwayland-generic.so ] ||
    ls /usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so >/dev/null 2>&1 ||
    { echo "Qt's Wayland platform missing"; exit 77; }

dir=$(mktemp -d)
chmod 700 "$dir"
trap 'kill $app $compositor 2>/dev/null; wait 2>/dev/null; rm -rf "$dir"' EXIT
export XDG_RUNTIME_DIR=$dir XDG_CONFIG_HOME=$dir
. "${0%/*}/../support/no_session_bus.sh"
without_session_bus
unset DISPLAY QT_QPA_PLATFORM
weston --backend=headless-backend.so --socket=quaverly-test --idle-time=0 >"$dir/weston.log" 2>&1 &
compositor=$!
for i in $(seq 100); do [ -S "$dir/quaverly-test" ] && break; sleep 0.05; done
[ -S "$dir/quaverly-test" ] || { echo "weston did not start:"; cat "$dir/weston.log"; exit 77; }

mkdir "$dir/home"
printf 'mpg123\r\n\r\n0\r\n' >"$dir/home/quaverly.ini"
(cd "$dir/home" && WAYLAND_DISPLAY=quaverly-test WAYLAND_DEBUG=client exec "$quaverly") 2>"$dir/wire" &
app=$!
for i in $(seq 200); do grep -q 'set_title("Quaverly v0.5")' "$dir/wire" && break; sleep 0.05; done
grep -q 'set_title("Quaverly v0.5")' "$dir/wire" || { echo "FAIL: no main dialog on the compositor"; tail -20 "$dir/wire"; exit 1; }
grep -q 'set_app_id("io.github.quaverly.Quaverly")' "$dir/wire" || { echo "FAIL: no application id"; exit 1; }
grep -q 'xcb\|could not connect to display' "$dir/wire" && { echo "FAIL: not on Wayland"; exit 1; }
kill -0 $app || { echo "FAIL: Quaverly ended"; exit 1; }
kill -TERM $app
for i in $(seq 100); do kill -0 $app 2>/dev/null || break; sleep 0.05; done
kill -0 $app 2>/dev/null && { echo "FAIL: still running after SIGTERM"; exit 1; }
wait $app
rc=$?
[ $rc -eq 1 ] || { echo "FAIL: exit status $rc after SIGTERM"; exit 1; }
echo PASS
