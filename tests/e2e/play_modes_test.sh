#!/bin/sh
# The play modes through the desktop's media controls: the real program on
# its own session bus with a stand-in player and a stand-in notification
# service. LoopStatus and Shuffle set and read back through playerctl and
# gdbus and announced in PropertiesChanged; a repeated, shuffled list played
# through (every entry once per round), Next and Prev along the shuffled
# order, the list's own order kept; a repeated list of which no track plays
# stops once, and its failing tracks are announced as failing.
# play_modes_test.sh QUAVERLY NOTIFICATION_STAND_IN
quaverly=$1 standin=$2
for tool in dbus-run-session dbus-monitor playerctl gdbus; do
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
get() {
    gdbus call --session --dest org.mpris.MediaPlayer2.quaverly --object-path /org/mpris/MediaPlayer2 \
        --method org.freedesktop.DBus.Properties.Get org.mpris.MediaPlayer2.Player "$1" 2>/dev/null
}
set_property() {
    gdbus call --session --dest org.mpris.MediaPlayer2.quaverly --object-path /org/mpris/MediaPlayer2 \
        --method org.freedesktop.DBus.Properties.Set org.mpris.MediaPlayer2.Player "$1" "$2" 2>&1
}
starts() { wc -l <"$dir/starts" | tr -d ' '; }
starts_are() { [ "$(starts)" -ge "$1" ]; }
# The track the n-th start played.
started() { sed -n "${1}p" "$dir/starts"; }
# Waits for the n-th start and names its track.
track_of_start() { until_ok starts_are "$1" || { echo "(none)"; return; }; started "$1"; }
playing_all() { [ "$(get CanGoNext)" = "(<true>,)" ]; }
not_playing_all() { [ "$(get CanGoNext)" = "(<false>,)" ]; }
# Ends the track that plays; its successor starts after the one-second pause.
finish() { touch "$dir/end-now"; }
sorted_line() { tr ' ' '\n' | sort | tr '\n' ' '; }

mkdir "$dir/music"
for name in a b c; do : >"$dir/music/$name.mp3"; done
# The stand-in player notes its track's file name; with "fail-all" in its
# folder it fails at once, otherwise it plays until "end-now" appears.
cat >"$dir/player" <<'PLAYER'
#!/bin/sh
for track; do :; done
d=${0%/*}
echo "${track##*/}" >>"$d/starts"
[ -e "$d/fail-all" ] && { echo "cannot decode" >&2; exit 1; }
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
(cd "$dir" && QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$dir" XDG_CACHE_HOME="$dir/cache" exec "$quaverly" music/a.mp3 music/b.mp3 music/c.mp3) 2>"$dir/stderr" &
app=$!
until_ok sh -c 'playerctl -l 2>/dev/null | grep -qx quaverly' || { echo "FAIL: quaverly never on the bus"; cat "$dir/stderr"; exit 1; }
can_play() { [ "$(get CanPlay)" = "(<true>,)" ]; }
until_ok can_play || fail "the files were not added"

echo "--- LoopStatus and Shuffle, set and read back"
expect "LoopStatus at start" "None" "$(pc loop)"
expect "Shuffle at start" "Off" "$(pc shuffle)"
pc loop Track
expect "LoopStatus after playerctl" "Track" "$(pc loop)"
expect "LoopStatus through gdbus" "(<'Track'>,)" "$(get LoopStatus)"
expect "a set through gdbus" "()" "$(set_property LoopStatus "<'Playlist'>")"
expect "LoopStatus after gdbus" "Playlist" "$(pc loop)"
set_property LoopStatus "<'Everything'>" | grep -q InvalidArgs || fail "an unknown LoopStatus was taken"
expect "LoopStatus after a refused set" "Playlist" "$(pc loop)"
pc shuffle On
expect "Shuffle after playerctl" "On" "$(pc shuffle)"
expect "Shuffle through gdbus" "(<true>,)" "$(get Shuffle)"
until_ok grep -q '"LoopStatus"' "$dir/signals" || fail "LoopStatus never in PropertiesChanged"
until_ok grep -q '"Shuffle"' "$dir/signals" || fail "Shuffle never in PropertiesChanged"

echo "--- a repeated, shuffled list: every entry once per round"
pc play
n=0
for round in 1 2 3; do
    names=
    for k in 1 2 3; do
        n=$((n + 1))
        names="$names $(track_of_start $n)"
        finish
    done
    expect "round $round" "a.mp3 b.mp3 c.mp3 " "$(echo $names | sorted_line)"
done

echo "--- Next and Prev along the shuffled order"
n=$((n + 1)); first=$(track_of_start $n)
pc previous  # at the first, Prev moves to the second
n=$((n + 1)); second=$(track_of_start $n)
[ "$second" != "$first" ] || fail "Prev at the first replayed it"
pc previous
n=$((n + 1)); expect "Prev" "$first" "$(track_of_start $n)"
pc next
n=$((n + 1)); expect "Next" "$second" "$(track_of_start $n)"
pc stop
until_ok not_playing_all || fail "Stop did not end the play-all"

echo "--- the list's own order is kept"
pc shuffle Off
pc loop None
pc play
n=$((n + 1)); expect "first in list order" "a.mp3" "$(track_of_start $n)"
finish
n=$((n + 1)); expect "second in list order" "b.mp3" "$(track_of_start $n)"
finish
n=$((n + 1)); expect "third in list order" "c.mp3" "$(track_of_start $n)"
finish
until_ok not_playing_all || fail "the list did not end"

echo "--- a repeated list of which no track plays stops, once"
touch "$dir/fail-all"
pc loop Playlist
pc play
until_ok playing_all
until_ok not_playing_all || fail "the failing repeat never stopped"
expect "tracks tried" "$((n + 3))" "$(starts)"
expect "LoopStatus kept" "Playlist" "$(pc loop)"
until_ok grep -q 'Could not play "c.mp3": cannot decode' "$dir/notifications" ||
    fail "the failing track was not announced as failing: $(tail -3 "$dir/notifications" | tr '\n' '|')"

kill $app; wait $app 2>/dev/null; app=
[ $failures -eq 0 ] && echo PASS
exit $((failures > 0))
