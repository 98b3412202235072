#!/bin/sh
# Every dialog stays within reach at large font sizes: under a window
# manager (openbox on Xvfb, with a 40-pixel panel at the bottom), on
# 1366 x 768 and 1024 x 768 screens, with 96-, 144- and 192-dpi fonts, the
# frame of the main dialog, the settings dialog and the song editor, and
# every one of their controls (each button, the time row and the status line among them),
# lie inside the area the panel leaves. The probe reports the windows' and
# controls' places on the screen as Qt has them after the window manager
# has framed each window; the main dialog's frame is checked against the X
# server's own geometry of its window as well.
probe=$1
for tool in Xvfb xprop xwininfo openbox xmessage; do
    command -v $tool >/dev/null || { echo "$tool missing"; exit 77; }
done
[ -r /etc/xdg/openbox/rc.xml ] || { echo "no openbox configuration"; exit 77; }

dir=$(mktemp -d)
. "${0%/*}/../support/own_session.sh"
own_runtime_folder
xvfb="" wm="" app=""
trap 'kill $app $wm $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$dir"' EXIT
. "${0%/*}/../support/xvfb.sh"
. "${0%/*}/../support/no_session_bus.sh"
. "${0%/*}/../support/window_manager.sh"
without_session_bus
status=0
fail() { echo "FAIL: $*"; status=1; }
sed 's|<bottom>0</bottom>|<bottom>40</bottom>|' /etc/xdg/openbox/rc.xml >"$dir/rc.xml"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS
export XDG_CONFIG_HOME="$dir/config" HOME="$dir/home" LC_ALL=C.UTF-8
mkdir -p "$XDG_CONFIG_HOME" "$HOME"

for screen in 1366x768 1024x768; do
    width=${screen%x*} height=${screen#*x}
    rm -f "$dir/display"
    start_xvfb ${screen}x24
    start_openbox "$dir/rc.xml" || { echo "FAIL: openbox manages no window"; exit 1; }
    bottom=$((height - 40))
    for i in $(seq 100); do xprop -root _NET_WORKAREA 2>/dev/null | grep -q ", $bottom\$" && break; sleep 0.05; done
    xprop -root _NET_WORKAREA | grep -q ", $bottom\$" || { echo "the window manager keeps no work area"; exit 77; }

    for dpi in 96 144 192; do
        # The last run's report goes first: the new probe's shell empties it
        # only once it runs, and its "done" must not be taken for this one's.
        rm -f "$dir/release" "$dir/out"
        QT_FONT_DPI=$dpi "$probe" "$dir/release" >"$dir/out" 2>"$dir/err" &
        app=$!
        for i in $(seq 600); do grep -q '^done' "$dir/out" 2>/dev/null && break; kill -0 $app 2>/dev/null || break; sleep 0.05; done
        # The X server's geometry of the main dialog, while it is up.
        main=$(awk '/^window Quaverly_v0.5 / { print $7; exit }' "$dir/out")
        if [ -n "$main" ]; then
            info=$(xwininfo -id "$main" 2>/dev/null)
            x=$(echo "$info" | sed -n 's/.*Absolute upper-left X: *//p')
            y=$(echo "$info" | sed -n 's/.*Absolute upper-left Y: *//p')
            w=$(echo "$info" | sed -n 's/.*Width: *//p')
            h=$(echo "$info" | sed -n 's/.*Height: *//p')
            extents=$(xprop -id "$main" _NET_FRAME_EXTENTS 2>/dev/null | sed 's/.*= //')
            top=$(echo "$extents" | cut -d, -f3 | tr -d ' ')
            under=$(echo "$extents" | cut -d, -f4 | tr -d ' ')
            [ -n "$y" ] && [ $((y - ${top:-0})) -ge 0 ] && [ $((y + h + ${under:-0})) -le $bottom ] &&
                [ "$x" -ge 0 ] && [ $((x + w)) -le "$width" ] ||
                fail "$screen at $dpi dpi: the X server has the main dialog at $x,$y ${w}x$h (frame $extents)"
            echo "$screen at $dpi dpi: the X server has the main dialog at $x,$y ${w}x$h, frame $extents"
        else
            fail "$screen at $dpi dpi: the probe reported no main dialog"
        fi
        touch "$dir/release"
        wait $app || fail "$screen at $dpi dpi: the probe ended with $? ($(cat "$dir/err"))"
        app=""
        windows=$(grep -c '^window ' "$dir/out")
        [ "$windows" -eq 3 ] || fail "$screen at $dpi dpi: $windows windows reported, not 3"
        # The main dialog's lines come first, up to the next window's.
        awk '/^window/ { n++ } n == 1' "$dir/out" >"$dir/main"
        grep -q "^control 108 " "$dir/main" || fail "$screen at $dpi dpi: no status line reported"
        buttons=$(grep -cE '^control (104|105|106|107|109|150|152|155|156|157) ' "$dir/main")
        [ "$buttons" -eq 10 ] || fail "$screen at $dpi dpi: $buttons of the main dialog's 10 buttons reported"
        row=$(grep -cE '^control (160|161|162|163) ' "$dir/main")
        [ "$row" -eq 4 ] || fail "$screen at $dpi dpi: $row of the time row's 4 controls reported"
        grep -v '^done' "$dir/out" >"$dir/rects"
        while read -r kind name x y w h rest; do
            if [ $x -lt 0 ] || [ $y -lt 0 ] || [ $((x + w)) -gt $width ] || [ $((y + h)) -gt $bottom ]; then
                fail "$screen at $dpi dpi: $kind $name at $x,$y ${w}x$h leaves the area ${width}x$bottom"
            fi
        done <"$dir/rects"
        echo "$screen at $dpi dpi: $(grep '^window' "$dir/out" | tr '\n' ';')"
    done
    kill $wm $xvfb 2>/dev/null; wait $wm $xvfb 2>/dev/null
    wm="" xvfb=""
done
[ $status -eq 0 ] && echo PASS
exit $status
