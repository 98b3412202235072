#!/bin/sh
# What the desktop learns of the track that plays: the real program on its
# own session bus with a stand-in player and real MP3 files made by lame
# with tags. Through playerctl: the metadata (title, artist, album, length)
# and a Position that advances while playing and stands still while paused,
# never announced in PropertiesChanged. From a stand-in notification
# service: one notification at each track start, none for a pause.
# now_playing_test.sh QUAVERLY NOTIFICATION_STAND_IN
quaverly=$1 standin=$2
for tool in dbus-run-session dbus-monitor playerctl lame; do
    command -v $tool >/dev/null || { echo "$tool missing"; exit 77; }
done
. "${0%/*}/../support/own_session.sh"
on_own_session_bus "$@"

dir=$(mktemp -d)
own_runtime_folder
app=; monitor=; service=
cleanup() { kill $app $monitor $service 2>/dev/null; wait 2>/dev/null; rm -rf "$dir"; }
trap cleanup EXIT
. "${0%/*}/../support/script_checks.sh"
pc() { playerctl -p quaverly "$@" 2>/dev/null; }
status_is() { [ "$(pc status)" = "$1" ]; }
meta_is() { [ "$(pc metadata "$1")" = "$2" ]; }
# Position in whole microseconds (playerctl gives seconds with a fraction).
position_us() { pc position | awk '{ printf "%d", $1 * 1000000 }'; }
position_beyond() { [ "$(position_us)" -gt "$1" ]; }
starts() { wc -l <"$dir/starts" | tr -d ' '; }
more_starts_than() { [ "$(starts)" -gt "$1" ]; }
notices() { grep -c -v '^ready$' "$dir/notifications"; }
notices_are() { [ "$(notices)" = "$1" ]; }
notice() { grep -v '^ready$' "$dir/notifications" | sed -n "${1}p"; }

# Real MP3 files: SECONDS of stereo silence, with lame's tag options.
make_mp3() {
    out=$1 seconds=$2
    shift 2
    head -c $((seconds * 44100 * 4)) /dev/zero |
        lame --quiet -r -s 44.1 --bitwidth 16 --signed --little-endian -m s -b 128 "$@" - "$out" ||
        fail "lame $out"
}
mkdir "$dir/music"
make_mp3 "$dir/music/dawn.mp3" 20 --tt "Morning Tone" --ta "The Band" --tl "Dawn"
make_mp3 "$dir/music/dusk.mp3" 20 --tt "Evening"
make_mp3 "$dir/music/plain.mp3" 20
# A track with an embedded front cover: bytes that begin as a JPEG does.
{ printf '\377\330\377\340'; head -c 3000 /dev/urandom; } >"$dir/picture.jpg"
make_mp3 "$dir/music/art.mp3" 20 --tt "With Art" --ti "$dir/picture.jpg"

# The stand-in player: plays until the file "end-now" appears (which it takes).
cat >"$dir/player" <<'PLAYER'
#!/bin/sh
d=${0%/*}
echo "$$" >>"$d/starts"
until rm "$d/end-now" 2>/dev/null; do sleep 0.05; done
PLAYER
chmod +x "$dir/player"
printf '%s/player\r\n\r\n0\r\n' "$dir" >"$dir/quaverly.ini"
: >"$dir/starts"

"$standin" "$dir/notifications" &
service=$!
until_ok grep -qx ready "$dir/notifications" 2>/dev/null || { echo "FAIL: no stand-in notification service"; exit 1; }
dbus-monitor --session "type='signal',interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',path='/org/mpris/MediaPlayer2'" >"$dir/signals" 2>/dev/null &
monitor=$!
(cd "$dir" && QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$dir" XDG_CACHE_HOME="$dir/cache" exec "$quaverly") 2>"$dir/stderr" &
app=$!
until_ok sh -c 'playerctl -l 2>/dev/null | grep -qx quaverly' || { echo "FAIL: quaverly never on the bus"; cat "$dir/stderr"; exit 1; }

echo "--- the metadata of a tagged track"
pc open "file://$dir/music/dawn.mp3" || fail "open"
until_ok status_is Playing || fail "not Playing after open"
until_ok more_starts_than 0 || fail "no player"
expect "title, without the artist" "Morning Tone" "$(pc metadata xesam:title)"
expect artist "The Band" "$(pc metadata xesam:artist)"
expect album "Dawn" "$(pc metadata xesam:album)"
length=$(pc metadata mpris:length)
[ "${length:-0}" -gt 19800000 ] && [ "$length" -lt 20200000 ] || fail "mpris:length '$length' is not 20 s"
expect "url" "file://$dir/music/dawn.mp3" "$(pc metadata xesam:url)"

echo "--- Position advances, stands still while paused, goes on after"
until_ok position_beyond 1000000 || fail "Position never passed 1 s: $(position_us)"
pc pause
until_ok status_is Paused || fail "not Paused"
held=$(position_us)
sleep 1.2  # the span it must stand for
expect "Position while paused" "$held" "$(position_us)"
pc play
until_ok status_is Playing || fail "not Playing after play"
until_ok position_beyond "$held" || fail "Position did not go on from $held"
[ "$(position_us)" -lt $((held + 5000000)) ] || fail "the paused span was counted"
expect Rate "1" "$(pc metadata >/dev/null; dbus-send --session --print-reply=literal --dest=org.mpris.MediaPlayer2.quaverly /org/mpris/MediaPlayer2 org.freedesktop.DBus.Properties.Get string:org.mpris.MediaPlayer2.Player string:Rate | awk '{ print $3 }')"

echo "--- one notification at the track's start, none for the pause"
until_ok notices_are 1 || fail "no notification for the first track"
expect "the first notification" "0	io.github.quaverly.Quaverly	Morning Tone	The Band|0:20" "$(notice 1)"

echo "--- each track of a play-all is announced"
touch "$dir/end-now"
until_ok status_is Stopped || fail "not Stopped after the file ended"
pc open "file://$dir/music/dusk.mp3" || fail "open dusk"
until_ok sh -c "grep -q 'Evening' '$dir/notifications'" || fail "no notification for dusk"
# The notices go out in their order: one for the pause would be before dusk's.
expect "notifications after a pause, dusk's included" 2 "$(notices)"
pc stop; until_ok status_is Stopped
pc open "file://$dir/music/plain.mp3" || fail "open plain"
until_ok notices_are 3 || fail "no notification for plain"
expect "plain's title" "plain.mp3" "$(pc metadata xesam:title)"
pc metadata xesam:artist >/dev/null && fail "an artist for a file without tags"
pc stop; until_ok status_is Stopped
n=$(starts)
pc play  # the list from its first entry: dawn, dusk, plain
until_ok notices_are 4 || fail "no notification for the list's first track"
until_ok more_starts_than "$n" || fail "no player for the list"
touch "$dir/end-now"
until_ok notices_are 5 || fail "no notification for the list's second track"
until_ok meta_is xesam:title "Evening" || fail "title of the second track: $(pc metadata xesam:title)"
pc stop; until_ok status_is Stopped
expect "dusk's notification, in place of the last" "1	io.github.quaverly.Quaverly	Evening	0:20" "$(notice 2)"
expect "plain's notification" "2	io.github.quaverly.Quaverly	plain.mp3	0:20" "$(notice 3)"
expect "the list's first" "3	io.github.quaverly.Quaverly	Morning Tone	The Band|0:20" "$(notice 4)"
expect "the list's second" "4	io.github.quaverly.Quaverly	Evening	0:20" "$(notice 5)"

echo "--- the cover: mpris:artUrl names the embedded picture; none without one"
expect "no cover for a track without one" "" "$(pc metadata mpris:artUrl)"
pc open "file://$dir/music/art.mp3" || fail "open art"
until_ok notices_are 6 || fail "no notification for art"
has_art() { [ -n "$(pc metadata mpris:artUrl)" ]; }
until_ok has_art || fail "no mpris:artUrl for a track with a picture"
art=$(pc metadata mpris:artUrl)
case $art in file://"$dir"/cache/quaverly/*.jpg) ;; *) fail "mpris:artUrl '$art' is not a picture in the cache" ;; esac
cmp -s "${art#file://}" "$dir/picture.jpg" || fail "the cached picture is not the embedded one"
expect "the cache folder's mode" "700" "$(stat -c %a "$dir/cache/quaverly")"
pc stop; until_ok status_is Stopped
# In a play-all the worker finds the cover before it announces the track,
# so its notification carries it: the list is dawn, dusk, plain, art.
pc play
until_ok notices_are 7
for k in 8 9 10; do
    pc next
    until_ok notices_are $k || fail "no notification after Next ($k)"
done
until_ok meta_is xesam:title "With Art" || fail "the list did not reach art.mp3"
expect "art's notification" "9	io.github.quaverly.Quaverly	With Art	0:20	$art" "$(notice 10)"
expect "plain's, without an image" "8	io.github.quaverly.Quaverly	plain.mp3	0:20" "$(notice 9)"
pc next
until_ok sh -c '! playerctl -p quaverly metadata mpris:artUrl >/dev/null 2>&1' || fail "the cover outlived its track"

echo "--- Position is never announced"
grep -q '"Position"' "$dir/signals" && fail "Position in PropertiesChanged"
grep -q '"mpris:length"' "$dir/signals" || fail "mpris:length never announced with the metadata"

kill $app; wait $app 2>/dev/null; app=
[ $failures -eq 0 ] && echo PASS
exit $((failures > 0))
