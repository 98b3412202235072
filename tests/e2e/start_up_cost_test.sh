#!/bin/sh
# What Quaverly's start-up costs the system, on Xvfb: no image-format
# plugin is loaded (its window icon is plain pixels; the style's frame image
# is decoded without plugins), neither ALSA nor TagLib is loaded (the beep
# and the tag reader load them at their first use), the display is
# connected to once, the font configuration is read once and not on the
# main thread (it is read while the toolkit connects), unless a launcher's
# startup notice is in the environment, which the toolkit changes while it
# starts, and the window still carries its icon in the small sizes.
quaverly=$1
for tool in Xvfb xdotool xprop strace; do
    command -v $tool >/dev/null || { echo "$tool missing"; exit 77; }
done
dir=$(mktemp -d)
app=
trap 'kill $app $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$dir"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
. "${0%/*}/../support/xvfb.sh"
. "${0%/*}/../support/no_session_bus.sh"
. "${0%/*}/../support/own_session.sh"
without_session_bus
start_xvfb
number=$(cat "$dir/display")
export XDG_CONFIG_HOME="$dir"
own_runtime_folder
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
printf 'mpg123\r\n\r\n0\r\n' >"$dir/quaverly.ini"

# Runs Quaverly under strace (each thread's calls in calls.ID) and the
# loader's log until its main dialog shows, then ends it. Sets $main (the
# window) and $child (the process, whose main thread has its ID).
traced_run() {
    rm -f "$dir"/calls.* "$dir"/loaded.*
    (cd "$dir" && LD_DEBUG=files LD_DEBUG_OUTPUT="$dir/loaded" exec strace -ff -qq -o "$dir/calls" \
        -e trace=execve,connect,openat "$quaverly") 2>/dev/null &
    app=$!
    main=$(timeout 20 xdotool search --sync --onlyvisible --name '^Quaverly v0\.5$' | head -1)
    [ -n "$main" ] || fail "no main dialog"
    # Quaverly is strace's child: it is ended, and strace ends with it.
    child=$(cat /proc/$app/task/*/children 2>/dev/null | tr ' ' '\n' | head -1)
}
end_traced_run() {
    [ -n "$child" ] && kill "$child"
    wait $app 2>/dev/null; app=
}
# The threads that read the font configuration (fontconfig's fonts.conf).
font_configuration_readers() { grep -l 'openat(.*/fonts\.conf", ' "$dir"/calls.*; }

traced_run
# The icon: width, height, pixels for each size; the sizes 16, 32, 48, 64.
sizes=$(xprop -id "$main" -notype 32c _NET_WM_ICON | sed 's/^[^=]*= //' | tr -d ' ' | awk -F, '
    { i = 1; while (i <= NF) { w = $i; h = $(i + 1); printf "%sx%s ", w, h; i += 2 + w * h } }')
[ "$sizes" = "16x16 32x32 48x48 64x64 " ] || fail "window icon sizes: '$sizes'"
end_traced_run

plugins=$(cat "$dir"/loaded.* 2>/dev/null | grep -o 'file=[^ ]*/imageformats/[^ ]*' | sort -u)
[ -z "$plugins" ] || fail "image-format plugins loaded: $plugins"
grep -q 'file=.*libQt6Widgets' "$dir"/loaded.* || fail "the loader's log is not there to look at"
deferred=$(cat "$dir"/loaded.* 2>/dev/null | grep -oE 'file=[^ ]*(libasound|libtag|quaverly-tags)[^ ]*' | sort -u)
[ -z "$deferred" ] || fail "loaded at start-up: $deferred"
# strace -ff logs each thread in a file of its own, calls.ID; the main
# thread's ID is the process's.
connections=$(cat "$dir"/calls.* | grep -c "connect(.*X11-unix/X$number\".*= 0")
[ "$connections" -eq 1 ] || { fail "$connections connections to the display"; grep -h X11 "$dir"/calls.*; }
readers=$(font_configuration_readers)
[ "$(echo "$readers" | grep -c .)" -eq 1 ] || fail "the font configuration was read by: '$readers'"
[ -n "$readers" ] && [ "$readers" != "$dir/calls.$child" ] ||
    fail "the font configuration was read on the main thread"

# A launcher's startup notice in the environment, which the toolkit takes
# out of it while it starts: nothing reads the configuration meanwhile, the
# main thread reads it once the toolkit has started.
export DESKTOP_STARTUP_ID=launcher_TIME0
traced_run
end_traced_run
unset DESKTOP_STARTUP_ID
readers=$(font_configuration_readers)
[ "$readers" = "$dir/calls.$child" ] ||
    fail "with a startup notice the font configuration was read by '$readers', not the main thread"
[ $failures -eq 0 ] && echo PASS
exit $((failures > 0))
