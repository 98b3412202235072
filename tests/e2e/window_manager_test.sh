#!/bin/sh
# Quaverly under a window manager (openbox on Xvfb, 1366 x 768) with a 40-pixel
# panel at the bottom, started as its desktop entry starts it:
# - its files are kept in $XDG_DATA_HOME/quaverly, not in the directory it
#   was started in;
# - the main dialog stands inside the area the panel leaves, title bar
#   included, and carries an icon;
# - from the keyboard alone (Tab to Settings..., Space) the settings dialog
#   opens, transient for the main dialog and modal; clicking the main dialog
#   leaves the settings dialog above it;
# - a data folder that cannot be made is told in an error box.
quaverly=$1
for tool in Xvfb xdotool xprop xwininfo openbox xmessage; do
    command -v $tool >/dev/null || { echo "$tool missing"; exit 77; }
done

dir=$(mktemp -d)
. "${0%/*}/../support/own_session.sh"
own_runtime_folder
trap 'kill $app $wm $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
. "${0%/*}/../support/xvfb.sh"
. "${0%/*}/../support/no_session_bus.sh"
. "${0%/*}/../support/window_manager.sh"
without_session_bus
start_xvfb 1366x768x24
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
export XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" HOME="$dir/home"
mkdir -p "$XDG_CONFIG_HOME" "$HOME"

# The panel: 40 pixels at the bottom that the window manager keeps free, as
# it does for a panel's strut.
[ -r /etc/xdg/openbox/rc.xml ] || { echo "no openbox configuration"; exit 77; }
sed 's|<bottom>0</bottom>|<bottom>40</bottom>|' /etc/xdg/openbox/rc.xml >"$dir/rc.xml"
start_openbox "$dir/rc.xml" || fail "openbox manages no window"
for i in $(seq 100); do xprop -root _NET_WORKAREA 2>/dev/null | grep -q ', 728$' && break; sleep 0.05; done
xprop -root _NET_WORKAREA | grep -q ', 728$' || { echo "the window manager keeps no work area"; exit 77; }

# As the desktop entry starts it: the logo is off in the data folder's settings.
mkdir -p "$XDG_DATA_HOME/quaverly"
printf 'mpg123\r\n\r\n0\r\n' >"$XDG_DATA_HOME/quaverly/quaverly.ini"
(cd "$HOME" && exec "$quaverly" --desktop-launch) 2>"$dir/stderr" &
app=$!
main=$(timeout 10 xdotool search --sync --onlyvisible --name '^Quaverly v0.5$' | head -1)
[ -n "$main" ] || fail "no main dialog (with the logo shown, the data folder was not used)"
[ "$(readlink /proc/$app/cwd)" = "$XDG_DATA_HOME/quaverly" ] || fail "works in $(readlink /proc/$app/cwd)"
# (The toolkit's font cache may appear as .cache; Quaverly's own files may not.)
[ -z "$(ls "$HOME")" ] || fail "files left in the start directory: $(ls "$HOME")"

# The client area's place on the screen, as the X server has it once the
# window manager has framed the window and it shows.
framed() {
    xprop -id "$main" _NET_FRAME_EXTENTS 2>/dev/null | grep -q ' = ' &&
        xwininfo -id "$main" 2>/dev/null | grep -q 'Map State: IsViewable'
}
for i in $(seq 200); do framed && break; sleep 0.05; done
framed || fail "the window manager never framed the main dialog"
info=$(xwininfo -id "$main")
Y=$(echo "$info" | sed -n 's/.*Absolute upper-left Y: *//p')
X=$(echo "$info" | sed -n 's/.*Absolute upper-left X: *//p')
WIDTH=$(echo "$info" | sed -n 's/.*Width: *//p')
HEIGHT=$(echo "$info" | sed -n 's/.*Height: *//p')
extents=$(xprop -id "$main" _NET_FRAME_EXTENTS | sed 's/.*= //')
top=$(echo "$extents" | cut -d, -f3 | tr -d ' ')
bottom=$(echo "$extents" | cut -d, -f4 | tr -d ' ')
echo "main dialog at $X,$Y size ${WIDTH}x$HEIGHT, frame extents $extents"
[ $((Y - ${top:-0})) -ge 0 ] || fail "title bar above the screen"
[ $((Y + HEIGHT + ${bottom:-0})) -le 728 ] || fail "the panel covers the main dialog's bottom"
xprop -id "$main" _NET_WM_ICON | grep -q '= ' || fail "the main dialog has no icon"

# The keyboard alone: the list has the focus, Tab reaches Settings...
xdotool windowactivate --sync "$main" 2>/dev/null
xdotool key Tab space
settings=$(timeout 10 xdotool search --sync --onlyvisible --name '^Settings[.][.][.]$' | head -1)
[ -n "$settings" ] || fail "Tab and Space did not open the settings dialog"
xprop -id "$settings" WM_TRANSIENT_FOR | grep -qi "$(printf '0x%x' "$main")" ||
    fail "settings not transient for the main dialog: $(xprop -id "$settings" WM_TRANSIENT_FOR)"
xprop -id "$settings" _NET_WM_STATE | grep -q _NET_WM_STATE_MODAL || fail "settings dialog not modal"

# A click on the main dialog leaves the settings dialog above it. The
# window manager takes its requests in their order: once it has taken a
# later one (another number of desktops), it has dealt with the click.
desktops=$(xprop -root _NET_NUMBER_OF_DESKTOPS | sed 's/.*= //')
xdotool mousemove --window "$main" 20 20 click 1
xdotool set_num_desktops $((desktops + 1))
for i in $(seq 200); do
    [ "$(xprop -root _NET_NUMBER_OF_DESKTOPS | sed 's/.*= //')" = $((desktops + 1)) ] && break
    sleep 0.05
done
[ "$(xprop -root _NET_NUMBER_OF_DESKTOPS | sed 's/.*= //')" = $((desktops + 1)) ] ||
    fail "the window manager did not take the later request"
stacking=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //' | tr -d ',')
below=""; order=""
for id in $stacking; do
    [ $((id)) -eq $((main)) ] && order="${order}m"
    [ $((id)) -eq $((settings)) ] && order="${order}s"
done
[ "$order" = "ms" ] || fail "stacking order $order (m main, s settings; bottom first)"
kill -0 $app || fail "Quaverly ended"
kill $app; wait $app 2>/dev/null

# A data folder that cannot be made is told in a box, not only on standard
# error, which nobody reads when Quaverly was started from a menu.
: >"$dir/not-a-folder"
(cd "$HOME" && XDG_DATA_HOME="$dir/not-a-folder" exec "$quaverly" --desktop-launch) 2>"$dir/stderr" &
app=$!
box=$(timeout 10 xdotool search --sync --onlyvisible --name '^Error!$' | head -1)
[ -n "$box" ] || fail "no error box for a data folder that cannot be made"
grep -q "cannot create" "$dir/stderr" || fail "no line on standard error: $(cat "$dir/stderr")"
xdotool windowactivate --sync "$box" 2>/dev/null
xdotool key Return
for i in $(seq 100); do kill -0 $app 2>/dev/null || break; sleep 0.05; done
kill -0 $app 2>/dev/null && fail "Quaverly still runs after the error box was closed"
wait $app; status=$?
[ $status -eq 1 ] || fail "exit status $status after the data folder error"
echo PASS
