#!/bin/sh
# What a screen reader meets of Quaverly on a desktop, through the real
# AT-SPI bus (at-spi2-core's bus launcher and registry) on a session bus of
# the test's own, with the real program on Xvfb: the application, its main
# dialog named by its title, and the dialog's controls by role and name.
# Twice: with the accessibility bus up before Quaverly starts, and started
# while Quaverly runs (the toolkit then learns of it from the session bus).
quaverly=$1
launcher=/usr/libexec/at-spi-bus-launcher
for tool in Xvfb xprop xdotool dbus-run-session dbus-send; do
    command -v $tool >/dev/null || { echo "$tool missing"; exit 77; }
done
[ -x "$launcher" ] || { echo "at-spi2-core missing"; exit 77; }
. "${0%/*}/../support/own_session.sh"
on_own_session_bus "$@"

dir=$(mktemp -d)
app=
cleanup() { kill $app $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$dir"; }
trap cleanup EXIT
. "${0%/*}/../support/script_checks.sh"

. "${0%/*}/../support/xvfb.sh"
start_xvfb
unset QT_QPA_PLATFORM WAYLAND_DISPLAY QT_ACCESSIBILITY QT_LINUX_ACCESSIBILITY_ALWAYS_ON
own_runtime_folder
mkdir -m 700 "$dir/home"
export XDG_CONFIG_HOME="$dir" HOME="$dir/home"
printf 'mpg123\r\n\r\n0\r\n' >"$dir/quaverly.ini"

# The accessibility bus is started on demand (D-Bus activation), as a
# desktop starts it; a screen reader running is what makes the toolkit
# take part.
start_accessibility_bus() {
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
        org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:ScreenReaderEnabled \
        variant:boolean:true >/dev/null 2>&1 &&
        address=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
            org.a11y.Bus.GetAddress 2>/dev/null | tr -d ' ')
}
ask() {  # ask BUS_NAME PATH METHOD [ARGS...]
    name=$1 path=$2 method=$3; shift 3
    timeout 10 dbus-send --bus="$address" --print-reply=literal --dest="$name" "$path" "$method" "$@" 2>/dev/null
}
children() { ask "$1" "$2" org.a11y.atspi.Accessible.GetChildren | grep -o '/org/a11y/atspi/accessible/[0-9a-z]*'; }
name_of() { ask "$1" "$2" org.freedesktop.DBus.Properties.Get string:org.a11y.atspi.Accessible string:Name | sed 's/^ *variant *//'; }
role_of() { ask "$1" "$2" org.a11y.atspi.Accessible.GetRoleName | sed 's/^ *//'; }
# "role: name" of each child of the application's first window.
quaverly_seen() {
    apps=$(ask org.a11y.atspi.Registry /org/a11y/atspi/accessible/root org.a11y.atspi.Accessible.GetChildren |
        grep -o ':[0-9.]*')
    for bus_name in $apps; do
        [ "$(name_of "$bus_name" /org/a11y/atspi/accessible/root)" = Quaverly ] || continue
        window=$(children "$bus_name" /org/a11y/atspi/accessible/root | head -1)
        [ -n "$window" ] || return 1
        echo "window $(role_of "$bus_name" "$window"): $(name_of "$bus_name" "$window")" >"$dir/seen"
        for child in $(children "$bus_name" "$window"); do
            echo "$(role_of "$bus_name" "$child"): $(name_of "$bus_name" "$child")"
        done >>"$dir/seen"
        return 0
    done
    return 1
}
check_seen() {
    until_ok quaverly_seen || { fail "$1: the registry does not list Quaverly with a window"; return; }
    for line in "window dialog: Quaverly v0.5" "push button: Play file" "push button: Stop" \
        "list: Playlist / files" "label: No file selected" "slider: Position in the track" "slider: Volume"; do
        grep -qxF "$line" "$dir/seen" || fail "$1: no '$line' among: $(tr '\n' '|' <"$dir/seen")"
    done
    grep -q '^status bar: Quaverly v0.5' "$dir/seen" || fail "$1: no status line"
}
run_quaverly() { (cd "$dir" && exec "$quaverly") 2>>"$dir/stderr" & app=$!; }
end_quaverly() { kill $app 2>/dev/null; wait $app 2>/dev/null; app=; }

# First without the accessibility bus: Quaverly starts, then the bus does.
run_quaverly
until_ok sh -c "xdotool search --onlyvisible --name '^Quaverly v0\.5\$' >/dev/null 2>&1" ||
    fail "no main dialog"
start_accessibility_bus || { echo "the accessibility bus does not start"; exit 77; }
check_seen "bus started while Quaverly runs"
end_quaverly
# Then with the bus up before the start.
run_quaverly
check_seen "bus up before the start"
end_quaverly

[ $failures -eq 0 ] && echo PASS || cat "$dir/stderr"
exit $((failures > 0))
