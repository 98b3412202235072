#!/bin/sh
# The real mpg123 or mpv driven by Quaverly, as the desktop drives it: the
# program on Xvfb and a session bus of its own, with real MP3 files made by
# lame, through playerctl. Pause and play (the position standing while
# paused), SetPosition and Seek read back through Position (within 0.5 s:
# mpg123's decoder runs about 0.4 s ahead of what is heard), a seek while
# paused that stays paused, Seeked after each seek, the volume read back,
# CanSeek true while a driven track plays, and a list played to its end.
# Then CanSeek false and the volume refused with a player Quaverly does not
# drive. The outputs keep time: mpv --ao=null, mpg123 -o openal on OpenAL's
# null driver (never -o dummy, which decodes at full speed).
# driven_player_test.sh QUAVERLY NOTIFICATION_STAND_IN mpg123|mpv
quaverly=$1 standin=$2 player=$3
for tool in Xvfb dbus-run-session dbus-monitor dbus-send playerctl lame; do
    command -v $tool >/dev/null || { echo "$tool missing"; exit 77; }
done
. "${0%/*}/../support/own_session.sh"
on_own_session_bus "$@"

dir=$(mktemp -d)
app=; monitor=; xvfb=; service=
cleanup() { kill $app $monitor $xvfb $service 2>/dev/null; wait 2>/dev/null; rm -rf "$dir"; }
trap cleanup EXIT
. "${0%/*}/../support/script_checks.sh"
. "${0%/*}/../support/xvfb.sh"

case $player in
# mpg123 reports the sample its decoder has reached, some 0.4 s ahead of
# what is heard: the position it shows may run ahead by that much.
mpg123) program=/usr/bin/mpg123 parameters="-o openal" lead=500 ;;
mpv) program=/usr/bin/mpv parameters="--ao=null" lead=0 ;;
*) echo "FAIL: no such player '$player'"; exit 1 ;;
esac
# A missing player is a failure: the set-up installs both.
[ -x "$program" ] || { echo "FAIL: $program is not installed"; exit 1; }

pc() { playerctl -p quaverly "$@" 2>/dev/null; }
status_is() { [ "$(pc status)" = "$1" ]; }
meta_is() { [ "$(pc metadata "$1")" = "$2" ]; }
get() {
    dbus-send --session --print-reply=literal --dest=org.mpris.MediaPlayer2.quaverly /org/mpris/MediaPlayer2 \
        org.freedesktop.DBus.Properties.Get string:org.mpris.MediaPlayer2.Player "string:$1" |
        tr -s ' \n' ' ' | sed 's/^ //; s/ $//'
}
can_seek_is() { [ "$(get CanSeek)" = "variant boolean $1" ]; }
now_ms() { date +%s%3N; }
# Position in whole milliseconds.
position_ms() { pc position | awk '{ printf "%d", $1 * 1000 }'; }
position_beyond() { [ "$(position_ms)" -gt "$1" ]; }
# Position within [LOW, HIGH] milliseconds.
position_within() { p=$(position_ms); [ -n "$p" ] && [ "$p" -ge "$1" ] && [ "$p" -le "$2" ]; }
seeks() { grep -c 'member=Seeked' "$dir/seeked"; }
more_seeks_than() { [ "$(seeks)" -gt "$1" ]; }
# Moves the playing track with a playerctl position command and waits until
# Position reads back TARGET ms, within 0.5 s, the player's lead and the
# time that has run since FROM (now if not given; none while paused): the
# seek is done and shown.
seek_to() {
    command=$1 target=$2 paused=$3 from=${4:-$(now_ms)}
    before=$(seeks)
    pc position "$command" || fail "position $command refused"
    if [ -n "$paused" ]; then
        until_ok position_within $((target - 500)) $((target + 500)) ||
            fail "position $command: Position $(position_ms) ms, not ${target} ms"
    else
        ok=
        i=0
        while [ $i -lt 200 ]; do
            ran=$(($(now_ms) - from))
            position_within $((target - 500)) $((target + 500 + lead + ran)) && { ok=1; break; }
            i=$((i + 1)); sleep 0.05
        done
        [ -n "$ok" ] || fail "position $command: Position $(position_ms) ms, not ${target} ms"
    fi
    until_ok more_seeks_than "$before" || fail "position $command: no Seeked"
}

# Real MP3 files: SECONDS of stereo silence.
make_mp3() {
    head -c $(($2 * 44100 * 4)) /dev/zero |
        lame --quiet -r -s 44.1 --bitwidth 16 --signed --little-endian -m s -b 128 - "$1" ||
        fail "lame $1"
}
mkdir "$dir/music"
own_runtime_folder
# Long enough that the relative seek, taken from wherever the waits before
# it left the track on a loaded machine, stays inside it.
make_mp3 "$dir/music/first.mp3" 40
make_mp3 "$dir/music/second.mp3" 40

start_xvfb
# start_quaverly PROGRAM PARAMETERS: Quaverly with that player, on the bus.
start_quaverly() {
    printf '%s\r\n%s\r\n0\r\n' "$1" "$2" >"$dir/quaverly.ini"
    (cd "$dir" && ALSOFT_DRIVERS=null XDG_CONFIG_HOME="$dir" XDG_CACHE_HOME="$dir/cache" QT_QPA_PLATFORM=xcb \
        exec "$quaverly") 2>>"$dir/stderr" &
    app=$!
    until_ok sh -c 'playerctl -l 2>/dev/null | grep -qx quaverly' ||
        { echo "FAIL: quaverly never on the bus"; cat "$dir/stderr"; exit 1; }
}
end_quaverly() { kill $app 2>/dev/null; wait $app 2>/dev/null; app=; }

# What the desktop is told, so a failure of the player shows its text.
"$standin" "$dir/notifications" &
service=$!
until_ok grep -qx ready "$dir/notifications" 2>/dev/null || { echo "FAIL: no stand-in notification service"; exit 1; }
dbus-monitor --session "type='signal',interface='org.mpris.MediaPlayer2.Player',member='Seeked'" \
    >"$dir/seeked" 2>/dev/null &
monitor=$!
start_quaverly "$program" "$parameters"

echo "--- $player: play, pause, play"
expect "CanSeek before a track" "variant boolean false" "$(get CanSeek)"
pc open "file://$dir/music/first.mp3" || fail "open"
until_ok status_is Playing || fail "not Playing after open"
until_ok can_seek_is true || fail "CanSeek while $player plays: $(get CanSeek)"
until_ok position_beyond 1500 || fail "Position never passed 1.5 s: $(position_ms)"
pc pause
until_ok status_is Paused || fail "not Paused"
# The player's own pause is answered a moment later; the position it then
# reports is where the track holds. (Nothing outside shows that answer, and
# standing still is a claim about a span of time: these two waits are it.)
sleep 0.5
held=$(position_ms)
sleep 1.5
p=$(position_ms)
[ $((p - held)) -le 100 ] && [ $((held - p)) -le 100 ] || fail "Position moved while paused: $held ms, then $p ms"
expect "status after a while paused" Paused "$(pc status)"
pc play
until_ok status_is Playing || fail "not Playing after play"
until_ok position_beyond $((held + 1000)) || fail "Position did not go on from $held ms: $(position_ms)"

echo "--- $player: SetPosition and Seek"
seek_to 10 10000
# The relative seek counts from where the track is when it arrives: the
# time runs from the reading it is compared with.
from=$(now_ms)
before=$(position_ms)
seek_to 5+ $((before + 5000)) "" "$from"
seek_to 4 4000
expect "status after the seeks" Playing "$(pc status)"
until_ok position_beyond 5000 || fail "the track did not play on after the seeks: $(position_ms)"

echo "--- $player: a seek while paused stays paused"
pc pause
until_ok status_is Paused || fail "not Paused for the seek"
sleep 0.5
seek_to 12 12000 paused
seek_to 3- 9000 paused
expect "status after seeks while paused" Paused "$(pc status)"
held=$(position_ms)
sleep 1.5  # the span it must stand for
p=$(position_ms)
[ $((p - held)) -le 100 ] && [ $((held - p)) -le 100 ] || fail "Position moved after a seek while paused: $held ms, then $p ms"
expect "status a while after the seeks" Paused "$(pc status)"
pc play
until_ok status_is Playing || fail "not Playing after the paused seeks"
until_ok position_beyond $((held + 1000)) || fail "Position did not go on from the paused seek: $(position_ms)"

echo "--- $player: the volume"
volume_is() { [ "$(get Volume)" = "variant double $1" ]; }
pc volume 0.5 || fail "volume 0.5 refused"
until_ok volume_is 0.5 || fail "Volume after 0.5: $(get Volume)"
expect "status after the volume" Playing "$(pc status)"

echo "--- $player: the end of a track and of the list"
# The list is first.mp3 (playing) and second.mp3.
pc open "file://$dir/music/second.mp3" || fail "open second"
until_ok meta_is xesam:title second.mp3 || fail "second.mp3 did not start"
until_ok can_seek_is true
pc stop
until_ok status_is Stopped || fail "not Stopped"
pc play
until_ok meta_is xesam:title first.mp3 || fail "Play did not start the list at first.mp3"
until_ok status_is Playing
until_ok can_seek_is true
# At once, while the player may still be loading the track: the seek waits
# for it, it is not lost.
seek_to 38 38000
until_ok meta_is xesam:title second.mp3 || fail "the list did not go on to second.mp3 after first's end"
until_ok status_is Playing || fail "not Playing second.mp3"
until_ok can_seek_is true || fail "CanSeek for the next track"
expect "the volume kept for the next track" "variant double 0.5" "$(get Volume)"
seek_to 38 38000
until_ok status_is Stopped || fail "not Stopped at the list's end: $(pc status)"
expect "CanSeek after the end" "variant boolean false" "$(get CanSeek)"
grep -a 'Could not play' "$dir/notifications" && fail "a failure was told while $player played"
end_quaverly

echo "--- a player Quaverly does not drive"
# It notes that it runs: Quaverly has started it, and chosen how to drive it.
cat >"$dir/plain" <<'EOF'
#!/bin/sh
: >"$0.runs"
exec sleep 30
EOF
chmod +x "$dir/plain"
start_quaverly "$dir/plain" ""
pc open "file://$dir/music/first.mp3" || fail "open with the plain player"
until_ok status_is Playing || fail "not Playing with the plain player"
until_ok test -e "$dir/plain.runs" || fail "the plain player never ran"
expect "CanSeek with a plain player" "variant boolean false" "$(get CanSeek)"
pc volume 0.5 && fail "a plain player's volume was set"
pc stop; until_ok status_is Stopped
end_quaverly

[ $failures -eq 0 ] || { echo "$failures failure(s)"; echo "stderr:"; cat "$dir/stderr"; exit 1; }
echo PASS
