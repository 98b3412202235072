#!/bin/sh
# Under a window manager (openbox on Xvfb): a launch while Quaverly runs for
# the same folder brings Quaverly's window to the front, with files and
# without; before it, another window is active and on top.
quaverly=$1
for tool in Xvfb xdotool xprop openbox xmessage; do
    command -v $tool >/dev/null || { echo "$tool missing"; exit 77; }
done
dir=$(mktemp -d)
app=; other=
trap 'kill $app $other $wm $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$dir"' EXIT
. "${0%/*}/../support/script_checks.sh"
. "${0%/*}/../support/xvfb.sh"
. "${0%/*}/../support/no_session_bus.sh"
. "${0%/*}/../support/own_session.sh"
. "${0%/*}/../support/window_manager.sh"
without_session_bus
start_xvfb
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
own_runtime_folder
export XDG_CONFIG_HOME="$dir" HOME="$dir"
start_openbox || { echo "FAIL: openbox manages no window"; exit 1; }

printf 'mpg123\r\n\r\n0\r\n' >"$dir/quaverly.ini"
printf 'x' >"$dir/a.mp3"
(cd "$dir" && exec "$quaverly") 2>"$dir/stderr" &
app=$!
main=$(timeout 10 xdotool search --sync --onlyvisible --name '^Quaverly v0\.5$' | head -1)
[ -n "$main" ] || { fail "no main dialog"; exit 1; }
active() { xprop -root _NET_ACTIVE_WINDOW | sed 's/.*# //; s/,.*//'; }
is_active() { [ $(($(active))) -eq $(($1)) ]; }
on_top() {  # the last managed window in the stacking order (bottom first)
    top=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //' | tr ',' '\n' | tail -1 | tr -d ' ')
    [ $((top)) -eq $(($1)) ]
}
for args in "" "$dir/a.mp3"; do
    xmessage -name other -title "Another window" "over Quaverly" 2>/dev/null &
    other=$!
    front=$(timeout 10 xdotool search --sync --onlyvisible --name '^Another window$' | head -1)
    xdotool windowactivate --sync "$front" 2>/dev/null
    until_ok is_active "$front" || fail "the other window did not become active"
    (cd "$dir" && "$quaverly" $args)
    [ $? -eq 0 ] || fail "launch '${args:-without files}': exit status not 0"
    until_ok is_active "$main" || fail "launch '${args:-without files}': Quaverly's window not active"
    until_ok on_top "$main" || fail "launch '${args:-without files}': Quaverly's window not on top"
    kill $other; wait $other 2>/dev/null; other=
done
kill -0 $app || fail "Quaverly ended"
[ $failures -eq 0 ] && echo PASS
exit $((failures > 0))
