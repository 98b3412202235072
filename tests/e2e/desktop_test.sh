#!/bin/sh
# Quaverly on a real X server (Xvfb, 1024 x 768): the logo frame lands at
# (317, 317) in PM coordinates, then the main dialog opens with its title.
quaverly=$1
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "Xvfb or xdotool missing"; exit 77; }

dir=$(mktemp -d)
. "${0%/*}/../support/own_session.sh"
own_runtime_folder
trap 'kill $app $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$dir"' EXIT
. "${0%/*}/../support/xvfb.sh"
. "${0%/*}/../support/no_session_bus.sh"
without_session_bus
start_xvfb
unset QT_QPA_PLATFORM
export XDG_CONFIG_HOME="$dir"

printf 'mpg123\r\n\r\n1500\r\n' >"$dir/quaverly.ini"
(cd "$dir" && exec "$quaverly") 2>"$dir/stderr" &
app=$!

logo=$(timeout 10 xdotool search --sync --onlyvisible --name '^Quaverly$' | head -1)
[ -n "$logo" ] || { echo "FAIL: no logo window"; exit 1; }
geometry=$(xdotool getwindowgeometry "$logo")
echo "$geometry"
# X counts y from the top: 768 - (317 + 135) = 316.
echo "$geometry" | grep -q "Position: 317,316" || { echo "FAIL: logo not at (317, 317)"; exit 1; }
echo "$geometry" | grep -q "Geometry: 390x135" || { echo "FAIL: logo not 390 x 135"; exit 1; }

main=$(timeout 10 xdotool search --sync --onlyvisible --name '^Quaverly v0.5$' | head -1)
[ -n "$main" ] || { echo "FAIL: no main dialog"; exit 1; }
if xdotool search --onlyvisible --name '^Quaverly$' >/dev/null; then
    echo "FAIL: logo still shown with the main dialog"; exit 1
fi
kill -0 $app || { echo "FAIL: Quaverly ended"; exit 1; }
echo "PASS"
