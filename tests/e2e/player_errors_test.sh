#!/bin/sh
# The real mpg123 or mpv failing as the user sees it: a table of tracks and
# players that cannot play (a WAV file named .mp3, a text file named .mp3,
# a file gone after it was added, an audio output that cannot be opened),
# each played through playerctl by a Quaverly of its own on Xvfb and a
# session bus of its own, with the failure's text as the desktop
# notification tells it (a stand-in notification service records it).
# player_errors_test.sh QUAVERLY NOTIFICATION_STAND_IN mpg123|mpv
quaverly=$1 standin=$2 player=$3
for tool in Xvfb dbus-run-session playerctl lame; do
    command -v $tool >/dev/null || { echo "$tool missing"; exit 77; }
done
. "${0%/*}/../support/own_session.sh"
on_own_session_bus "$@"

dir=$(mktemp -d)
app=; service=; xvfb=
cleanup() { kill $app $service $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$dir"; }
trap cleanup EXIT
. "${0%/*}/../support/script_checks.sh"
. "${0%/*}/../support/xvfb.sh"

case $player in
mpg123) program=/usr/bin/mpg123 works="-o openal" broken="-o alsa -a nonexistent" ;;
mpv) program=/usr/bin/mpv works="--ao=null" broken="--ao=alsa --audio-device=alsa/nonexistent" ;;
*) echo "FAIL: no such player '$player'"; exit 1 ;;
esac
[ -x "$program" ] || { echo "FAIL: $program is not installed"; exit 1; }

pc() { playerctl -p quaverly "$@" 2>/dev/null; }
status_is() { [ "$(pc status)" = "$1" ]; }
position_beyond() { [ "$(pc position | awk '{ printf "%d", $1 * 1000 }')" -gt "$1" ]; }
# The summaries of the notifications since the row's start, one a line.
seen=1
summaries() { tail -n +"$((seen + 1))" "$dir/notifications" | cut -f3; }
failure_told() { summaries | grep -q '^Could not play'; }

mkdir "$dir/music"
own_runtime_folder
head -c $((20 * 44100 * 4)) /dev/zero |
    lame --quiet -r -s 44.1 --bitwidth 16 --signed --little-endian -m s -b 128 - "$dir/music/good.mp3" 2>/dev/null ||
    fail "lame"
head -c $((3 * 44100 * 4)) /dev/zero |
    lame --quiet -r -s 44.1 --bitwidth 16 --signed --little-endian -m s -b 128 - "$dir/short.mp3" 2>/dev/null &&
    lame --quiet --decode "$dir/short.mp3" "$dir/music/wave.mp3" 2>/dev/null || fail "lame --decode"
printf 'These are words, not sound.\n' >"$dir/music/text.mp3"

start_xvfb
"$standin" "$dir/notifications" &
service=$!
until_ok grep -qx ready "$dir/notifications" 2>/dev/null || { echo "FAIL: no stand-in notification service"; exit 1; }

# row PARAMETERS FILE EXPECTED: Quaverly with the player and PARAMETERS,
# FILE added at its start (and taken away before the play when it is
# gone.mp3), Play; EXPECTED is the failure's notification, or "plays".
row() {
    parameters=$1 file=$2 expected=$3
    printf '%s\r\n%s\r\n0\r\n' "$program" "$parameters" >"$dir/quaverly.ini"
    [ "$file" = gone.mp3 ] && cp "$dir/music/good.mp3" "$dir/music/gone.mp3"
    (cd "$dir" && ALSOFT_DRIVERS=null XDG_CONFIG_HOME="$dir" XDG_CACHE_HOME="$dir/cache" \
        QT_QPA_PLATFORM=xcb exec "$quaverly" "$dir/music/$file") 2>>"$dir/stderr" &
    app=$!
    can_play() { [ "$(dbus-send --session --print-reply=literal --dest=org.mpris.MediaPlayer2.quaverly \
        /org/mpris/MediaPlayer2 org.freedesktop.DBus.Properties.Get string:org.mpris.MediaPlayer2.Player \
        string:CanPlay 2>/dev/null | tr -s ' ' ' ')" = " variant boolean true" ]; }
    until_ok can_play || { fail "$player $file: Quaverly never on the bus with its list"; kill $app; wait $app; return; }
    [ "$file" = gone.mp3 ] && rm "$dir/music/gone.mp3"
    seen=$(wc -l <"$dir/notifications")
    pc play
    if [ "$expected" = plays ]; then
        until_ok status_is Playing || fail "$player $file: not Playing"
        until_ok position_beyond 1000 || fail "$player $file: Position never passed 1 s"
        failure_told && fail "$player $file: a failure was told: $(summaries)"
    else
        until_ok failure_told || fail "$player $file: no failure told ($(summaries | tr '\n' '|'))"
        expect "$player $file ($parameters)" "$expected" "$(summaries | grep '^Could not play' | head -1)"
        until_ok status_is Stopped || fail "$player $file: still $(pc status) after the failure"
    fi
    echo "row  $player $file ($parameters): $expected"
    kill $app; wait $app 2>/dev/null; app=
}

case $player in
mpg123) row "$works" wave.mp3 'Could not play "wave.mp3": not an MPEG audio file' ;;
mpv) row "$works" wave.mp3 plays ;;  # mpv reads a WAV whatever its name
esac
row "$works" text.mp3 'Could not play "text.mp3": not an MPEG audio file'
row "$works" gone.mp3 'Could not play "gone.mp3": the file cannot be found'
row "$broken" good.mp3 'Could not play "good.mp3": no audio output could be opened'

[ $failures -eq 0 ] || { echo "$failures failure(s)"; echo "stderr:"; cat "$dir/stderr"; exit 1; }
echo PASS
