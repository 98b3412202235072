#!/bin/sh
# The desktop launch's remembered place with a driven player: the real
# mpv (--ao=null keeps time) on Xvfb and a session bus of its own, a list
# of two real MP3 files in the desktop data folder. The second track is
# played and moved to 12 s; once the state file holds that place Quaverly
# is killed (SIGKILL). Started again, nothing plays by itself, and the
# media controls' Play plays the remembered track from within 5 s of where
# it was.
# remembered_place_test.sh QUAVERLY STATE_FILE_PROBE
quaverly=$1 probe=$2
for tool in Xvfb dbus-run-session dbus-send playerctl lame; do
    command -v $tool >/dev/null || { echo "$tool missing"; exit 77; }
done
. "${0%/*}/../support/own_session.sh"
on_own_session_bus "$@"
[ -x /usr/bin/mpv ] || { echo "FAIL: mpv is not installed"; exit 1; }

dir=$(mktemp -d)
app=; xvfb=
cleanup() { kill -9 $app 2>/dev/null; kill $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$dir"; }
trap cleanup EXIT
. "${0%/*}/../support/script_checks.sh"
. "${0%/*}/../support/xvfb.sh"

pc() { playerctl -p quaverly "$@" 2>/dev/null; }
status_is() { [ "$(pc status)" = "$1" ]; }
meta_is() { [ "$(pc metadata "$1")" = "$2" ]; }
player_property_true() { [ "$(dbus-send --session --print-reply=literal --dest=org.mpris.MediaPlayer2.quaverly \
    /org/mpris/MediaPlayer2 org.freedesktop.DBus.Properties.Get string:org.mpris.MediaPlayer2.Player \
    "string:$1" 2>/dev/null | tr -s ' ' ' ')" = " variant boolean true" ]; }
can_seek() { player_property_true CanSeek; }
can_play() { player_property_true CanPlay; }
position_ms() { pc position | awk '{ printf "%d", $1 * 1000 }'; }
position_within() { p=$(position_ms); [ -n "$p" ] && [ "$p" -ge "$1" ] && [ "$p" -le "$2" ]; }
state=$dir/data/quaverly/quaverly-state.json
field() { "$probe" "$state" 2>/dev/null | awk -v f="$1" '$1 == f { print $2 }'; }
# The state file holds the second entry at 12 s or later.
place_kept() { [ "$(field current)" = 1 ] && [ "$(field position)" -ge 12000 ] 2>/dev/null; }

data=$dir/data/quaverly
mkdir -p "$data" "$dir/music"
own_runtime_folder
for name in one two; do
    head -c $((30 * 44100 * 4)) /dev/zero |
        lame --quiet -r -s 44.1 --bitwidth 16 --signed --little-endian -m s -b 128 - "$dir/music/$name.mp3" 2>/dev/null ||
        fail "lame $name"
done
printf '/usr/bin/mpv\r\n--ao=null\r\n0\r\n' >"$data/quaverly.ini"
printf '{"format": 1, "entries": [{"path": "%s", "song": ""}, {"path": "%s", "song": ""}], "current": -1, "position_ms": 0, "paused": false}\n' \
    "$dir/music/one.mp3" "$dir/music/two.mp3" >"$state"

start_quaverly() {
    (cd "$dir" && XDG_DATA_HOME="$dir/data" XDG_CONFIG_HOME="$dir" \
        QT_QPA_PLATFORM=xcb exec "$quaverly" --desktop-launch) 2>>"$dir/stderr" &
    app=$!
    until_ok sh -c 'playerctl -l 2>/dev/null | grep -qx quaverly' ||
        { echo "FAIL: Quaverly never on the bus"; cat "$dir/stderr"; exit 1; }
}
start_xvfb

echo "--- the second track played and moved to 12 s, then Quaverly killed"
start_quaverly
pc play
until_ok meta_is xesam:title one.mp3 || fail "Play did not start the list"
pc next
until_ok meta_is xesam:title two.mp3 || fail "Next did not reach two.mp3"
until_ok can_seek || fail "CanSeek for two.mp3"
pc position 12 || fail "position 12"
until_ok position_within 11500 14000 || fail "Position after the seek: $(position_ms) ms"
# A playing track's place is written at most every 5 s.
until_ok place_kept || until_ok place_kept ||
    { fail "the state file never held two.mp3 at 12 s: $("$probe" "$state" | tr '\n' ' ')"; exit 1; }
was=$(position_ms)
kill -9 $app; wait $app 2>/dev/null; app=

echo "--- started again: Play resumes the remembered place"
start_quaverly
# The remembered list comes back after the first paint; once it is there,
# nothing has started to play.
until_ok can_play || fail "the remembered list did not come back"
expect "status after the restart" Stopped "$(pc status)"
pc play
until_ok status_is Playing || fail "Play did not play after the restart"
expect "the track Play resumed" two.mp3 "$(pc metadata xesam:title)"
until_ok position_within $((was - 5000)) $((was + 5000)) ||
    fail "Position $(position_ms) ms after the resume, $was ms when killed"
expect "the track after the seek" two.mp3 "$(pc metadata xesam:title)"
kill $app; wait $app 2>/dev/null; app=

[ $failures -eq 0 ] || { echo "$failures failure(s)"; echo "stderr:"; cat "$dir/stderr"; exit 1; }
echo PASS
