#!/bin/sh
# Quaverly on the desktop's media controls: the real program on its own
# session bus, driven by playerctl, with a stand-in player. Checks what a
# desktop sees (status, metadata, the signals) and what the player sees (its
# process group stopped while paused, running after, gone after Stop/Quit).
quaverly=$1
for tool in dbus-run-session dbus-monitor dbus-send playerctl; do
    command -v $tool >/dev/null || { echo "$tool missing"; exit 77; }
done
. "${0%/*}/../support/own_session.sh"
on_own_session_bus "$@"

dir=$(mktemp -d)
own_runtime_folder
app=; monitor=
cleanup() { kill $app $monitor 2>/dev/null; wait 2>/dev/null; rm -rf "$dir"; }
trap cleanup EXIT
. "${0%/*}/../support/script_checks.sh"

pc() { playerctl -p quaverly "$@" 2>/dev/null; }
status_is() { [ "$(pc status)" = "$1" ]; }
meta_is() { [ "$(pc metadata "$1")" = "$2" ]; }
# The state letters of every live member of a process group.
group_states() {
    for f in /proc/[0-9]*/stat; do
        sed 's/.*) //' "$f" 2>/dev/null
    done | awk -v g="$1" '$3 == g && $1 != "Z" { printf "%s", $1 }'
}
# A shell that forks with vfork waits in state D while its stopped child has
# not yet run its exec: it cannot run either.
all_stopped() { s=$(group_states "$1"); [ -n "$s" ] && [ -z "$(echo "$s" | tr -d TD)" ] && [ "$s" != "$(echo "$s" | tr -d T)" ]; }
none_stopped() { s=$(group_states "$1"); [ -n "$s" ] && [ "$s" = "$(echo "$s" | tr -d T)" ]; }
group_gone() { [ -z "$(group_states "$1")" ]; }
# The process group of the latest stand-in.
last_group() { ps -o pgid= -p "$(tail -1 "$dir/starts" | cut -d' ' -f1)" | tr -d ' '; }
starts() { wc -l <"$dir/starts" | tr -d ' '; }
more_starts_than() { [ "$(starts)" -gt "$1" ]; }
last_track_is() { [ "$(cat "$dir/last-track" 2>/dev/null)" = "$1" ]; }
# RFC 3986 percent-encoding of a path's bytes, unreserved characters and "/" kept.
urlencode() {
    printf '%s' "$1" | od -An -v -tx1 | tr -s ' ' '\n' | while read -r h; do
        [ -n "$h" ] || continue
        case $h in
        2d|2e|2f|5f|7e|3[0-9]|4[1-9a-f]|5[0-9a]|6[1-9a-f]|7[0-9a]) printf "\\$(printf %o 0x$h)" ;;
        *) printf '%%%s' "$(echo "$h" | tr a-f A-F)" ;;
        esac
    done
}

# The stand-in: notes its pid and its track's exact bytes, then plays until
# stopped, or until the file "end-now" appears (which it takes). With the
# file "ignore-term" it ignores SIGTERM, so only the stop's SIGKILL ends it.
cat >"$dir/player" <<'EOF'
#!/bin/sh
for track; do :; done
d=${0%/*}
[ -e "$d/ignore-term" ] && trap '' TERM
printf '%s' "$track" >"$d/last-track"
echo "$$" >>"$d/starts"
until rm "$d/end-now" 2>/dev/null; do sleep 0.05; done
EOF
chmod +x "$dir/player"
mkdir "$dir/music"
printf '%s/player\r\n\r\n0\r\n' "$dir" >"$dir/quaverly.ini"
: >"$dir/starts"

dbus-monitor --session "type='signal',interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',path='/org/mpris/MediaPlayer2'" >"$dir/signals" 2>/dev/null &
monitor=$!
(cd "$dir" && QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$dir" exec "$quaverly") 2>"$dir/stderr" &
app=$!
until_ok sh -c 'playerctl -l 2>/dev/null | grep -qx quaverly' || { echo "FAIL: quaverly never on the bus"; cat "$dir/stderr"; exit 1; }

echo "--- the root interface"
get() { dbus-send --session --print-reply=literal --dest=org.mpris.MediaPlayer2.quaverly /org/mpris/MediaPlayer2 org.freedesktop.DBus.Properties.Get "string:$1" "string:$2" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }
expect Identity "variant Quaverly" "$(get org.mpris.MediaPlayer2 Identity)"
expect DesktopEntry "variant io.github.quaverly.Quaverly" "$(get org.mpris.MediaPlayer2 DesktopEntry)"
expect CanRaise "variant boolean true" "$(get org.mpris.MediaPlayer2 CanRaise)"
expect HasTrackList "variant boolean false" "$(get org.mpris.MediaPlayer2 HasTrackList)"
expect SupportedUriSchemes "variant array [ file ]" "$(get org.mpris.MediaPlayer2 SupportedUriSchemes)"
expect CanControl "variant boolean true" "$(get org.mpris.MediaPlayer2.Player CanControl)"
expect CanSeek "variant boolean false" "$(get org.mpris.MediaPlayer2.Player CanSeek)"
expect Volume "variant double 1" "$(get org.mpris.MediaPlayer2.Player Volume)"

echo "--- an empty list"
expect "status, empty list" Stopped "$(pc status)"
pc metadata >/dev/null && fail "metadata without a track"
expect "CanPlay, empty list" "variant boolean false" "$(get org.mpris.MediaPlayer2.Player CanPlay)"
# Whether these started a player is seen below, once a file opened later
# has started one: it must be the first.
pc play; pc next; pc previous; pc stop
pc open "http://example.invalid/a.mp3" && fail "a web URL was opened"
pc open "file://$dir/music/missing.mp3" && fail "a missing file was opened"

echo "--- open, pause, resume, stop"
touch "$dir/music/a b.mp3"
pc open "file://$dir/music/a%20b.mp3" || fail "open"
until_ok status_is Playing || fail "not Playing after open"
expect "url" "file://$dir/music/a%20b.mp3" "$(pc metadata xesam:url)"
expect "title" "a b.mp3" "$(pc metadata xesam:title)"
expect "trackid" "'/io/github/quaverly/Quaverly/Track/1'" "$(pc metadata mpris:trackid)"
until_ok last_track_is "$dir/music/a b.mp3" && until_ok more_starts_than 0 || fail "no player for the open"
expect "commands on an empty list start nothing, the open one player" 1 "$(starts)"
group=$(last_group)
pc pause
until_ok status_is Paused || fail "not Paused"
until_ok all_stopped "$group" || fail "pause: group states '$(group_states "$group")'"
pc pause; status_is Paused || fail "a second pause changed the state"
pc play
until_ok status_is Playing || fail "not Playing after play"
until_ok none_stopped "$group" || fail "resume: group states '$(group_states "$group")'"
pc play-pause; until_ok status_is Paused || fail "play-pause did not pause"
until_ok all_stopped "$group" || fail "play-pause: group states '$(group_states "$group")'"
pc play-pause; until_ok status_is Playing || fail "play-pause did not resume"
until_ok none_stopped "$group" || fail "play-pause resume: '$(group_states "$group")'"
pc pause; until_ok all_stopped "$group"
pc stop
until_ok status_is Stopped || fail "not Stopped after stop"
until_ok group_gone "$group" || fail "a stopped paused player is left: '$(group_states "$group")'"
pc metadata >/dev/null && fail "metadata while stopped"
expect "one player for all that" 1 "$(starts)"

echo "--- hostile names through xesam:url"
tab=$(printf '\t')
for name in "it's \"quoted\".mp3" "100%.mp3" "#1?x=y&z.mp3" "tab${tab}and$(printf '\001\037').mp3" \
            "caf$(printf '\303\251').mp3" "bad$(printf '\377\376').mp3" '$(touch x)`y`\.mp3' "+~plus.mp3"; do
    path="$dir/music/$name"
    : >"$path"
    url="file://$(urlencode "$path")"
    before=$(starts)
    pc open "$url" || { fail "open $url"; continue; }
    until_ok more_starts_than "$before" || { fail "no player for $url"; continue; }
    printf '%s' "$path" | cmp -s - "$dir/last-track" || fail "the player got another path for $url"
    until_ok meta_is xesam:url "$url" || fail "xesam:url: expected $url, got $(pc metadata xesam:url)"
done
[ -e "$dir/x" ] || [ -e "$dir/music/x" ] && fail "a name ran a command"
pc stop; until_ok status_is Stopped

echo "--- play list, next, previous"
# Runs a command and waits for the track it leads to and for its player.
command_to_track() {
    n=$(starts)
    pc "$1"
    until_ok meta_is mpris:trackid "'/io/github/quaverly/Quaverly/Track/$2'" || fail "$1: at $(pc metadata mpris:trackid), not $2"
    until_ok more_starts_than "$n" || fail "$1: no player for entry $2"
}
# Track ids name entries, not places: the entries opened above are 1 to 9.
command_to_track play 1
until_ok status_is Playing || fail "play did not start the list"
expect CanGoNext "variant boolean true" "$(get org.mpris.MediaPlayer2.Player CanGoNext)"
command_to_track next 2
command_to_track previous 1
group=$(last_group)
pc pause; until_ok all_stopped "$group" || fail "play-all pause"
pc next
until_ok meta_is mpris:trackid "'/io/github/quaverly/Quaverly/Track/2'" || fail "next on a paused track"
until_ok group_gone "$group" || fail "next left the paused player: '$(group_states "$group")'"
until_ok status_is Playing || fail "not Playing after next on a paused track"
pc stop; until_ok status_is Stopped || fail "stop during the play-all"
expect "CanGoNext after stop" "variant boolean false" "$(get org.mpris.MediaPlayer2.Player CanGoNext)"

echo "--- a file that ends by itself"
# Signals from here on, to see what was ever announced.
signals_since() { tail -n +"$(($1 + 1))" "$dir/signals"; }
announced_since() { signals_since "$1" | grep -q "$2"; }
# A later sign on the bus: LoopStatus set to Playlist and back to None,
# each announced. The commands given before it have run by then (they run
# in their order), and what they announced is in the signals before it.
later_sign() {
    m=$(wc -l <"$dir/signals")
    pc loop Playlist
    until_ok announced_since "$m" '"Playlist"' || fail "LoopStatus Playlist was not announced"
    m=$(wc -l <"$dir/signals")
    pc loop None
    until_ok announced_since "$m" '"None"' || fail "LoopStatus None was not announced"
}
n=$(starts)
pc open "file://$dir/music/a%20b.mp3" || fail "open again"
until_ok more_starts_than "$n" && until_ok status_is Playing || fail "not Playing after open"
touch "$dir/end-now"
until_ok status_is Stopped || fail "a file that ended by itself is still '$(pc status)'"
expect "CanPause after the end" "variant boolean false" "$(get org.mpris.MediaPlayer2.Player CanPause)"
pc metadata >/dev/null && fail "metadata after the file ended"
before=$(wc -l <"$dir/signals")
pc pause
later_sign
expect "pause after the end" Stopped "$(pc status)"
signals_since "$before" | grep -q '"Paused"' && fail "Paused announced after the file ended"

echo "--- pause in the pause between tracks"
before=$(wc -l <"$dir/signals")
n=$(starts)
pc play; until_ok more_starts_than "$n" || fail "play for the gap"
touch "$dir/end-now"
until_ok status_is Stopped || fail "no gap after the track"
pc pause; pc play-pause
until_ok more_starts_than "$((n + 1))" || fail "the next track did not start after the gap"
until_ok status_is Playing || fail "not Playing after the gap"
later_sign
signals_since "$before" | grep -q '"Paused"' && fail "a pause in the gap was announced"
pc stop; until_ok status_is Stopped

echo "--- pause during the stop grace"
touch "$dir/ignore-term"
before=$(wc -l <"$dir/signals")
n=$(starts)
pc play; until_ok more_starts_than "$n" || fail "play for the grace"
group=$(last_group)
until_ok status_is Playing
# Stop answers at once and then holds Quaverly for the grace; the pauses
# come meanwhile and are taken after it, in their order.
pc stop; pc pause; pc pause
until_ok group_gone "$group" || fail "a player that ignores SIGTERM is left: '$(group_states "$group")'"
later_sign
expect "after stop and pause" Stopped "$(pc status)"
signals_since "$before" | grep -q '"Paused"' && fail "a pause during the stop grace was announced"
rm -f "$dir/ignore-term"

echo "--- the signals"
for want in '"Paused"' '"Playing"' '"Stopped"' '"CanGoNext"' '"CanPlay"' '"Metadata"' 'file://'; do
    grep -q "$want" "$dir/signals" || fail "no PropertiesChanged carried $want"
done
grep -q '"Position"\|"Volume"\|"Identity"' "$dir/signals" && fail "a property that was not changed was announced"
quiet=$(wc -l <"$dir/signals")
sleep 2  # the span the claim is about; the sign after it brings in what was sent meanwhile
later_sign
expect "nothing sent while nothing changes, but for the two LoopStatus changes" 2 \
    "$(signals_since "$quiet" | grep -c '^signal ')"

echo "--- volume and seeking, with a player Quaverly does not drive"
volume_is() { [ "$(get org.mpris.MediaPlayer2.Player Volume)" = "variant double $1" ]; }
before=$(wc -l <"$dir/signals")
pc volume 0.4 || fail "volume 0.4 refused while nothing plays"
until_ok volume_is 0.4 || fail "Volume after 0.4: $(get org.mpris.MediaPlayer2.Player Volume)"
pc volume 1.5
until_ok volume_is 1 || fail "a volume above 1 was not clamped: $(get org.mpris.MediaPlayer2.Player Volume)"
until_ok announced_since "$before" '"Volume"' || fail "no PropertiesChanged carried the volume"
n=$(starts)
pc play; until_ok more_starts_than "$n" || fail "play for the volume"
until_ok status_is Playing
expect "CanSeek with a plain player" "variant boolean false" "$(get org.mpris.MediaPlayer2.Player CanSeek)"
pc volume 0.5 && fail "a plain player's volume was set"
expect "Volume after a refused set" "variant double 1" "$(get org.mpris.MediaPlayer2.Player Volume)"
pc position 60
later_sign
expect "status after a seek that cannot be done" Playing "$(pc status)"
expect "no player started by the seek" "$((n + 1))" "$(starts)"
[ "$(pc position | cut -d. -f1)" -lt 30 ] || fail "the position moved to $(pc position)"
pc stop; until_ok status_is Stopped

echo "--- quit with a paused track"
n=$(starts)
pc play; until_ok more_starts_than "$n" || fail "play after stop"
group=$(last_group)
pc pause; until_ok all_stopped "$group"
dbus-send --session --print-reply --dest=org.mpris.MediaPlayer2.quaverly /org/mpris/MediaPlayer2 org.mpris.MediaPlayer2.Quit >/dev/null || fail "Quit"
until_ok sh -c "! kill -0 $app 2>/dev/null" || fail "Quaverly did not end on Quit"
until_ok group_gone "$group" || fail "a paused player outlived Quaverly: '$(group_states "$group")'"
wait $app 2>/dev/null; app=

echo "--- no session bus at all"
mkdir -m 700 "$dir/nobus"
(cd "$dir" && env -u DBUS_SESSION_BUS_ADDRESS -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$dir" \
    XDG_RUNTIME_DIR="$dir/nobus" "$quaverly") 2>"$dir/nobus.err" &
app=$!
# Nothing outside shows that Quaverly is past the point where it would take
# a bus (after its first paint): it is given a span to run instead.
sleep 2
kill -0 $app 2>/dev/null || fail "Quaverly ended without a bus"
playerctl -l 2>/dev/null | grep -q quaverly && fail "Quaverly reached a bus it was not given"
kill -TERM $app; i=0
while kill -0 $app 2>/dev/null && [ $i -lt 100 ]; do sleep 0.05; i=$((i + 1)); done
kill -0 $app 2>/dev/null && fail "Quaverly without a bus did not end on SIGTERM"
wait $app 2>/dev/null; app=
grep -i 'bus' "$dir/nobus.err" && fail "Quaverly spoke of the missing bus"

[ $failures -eq 0 ] || { echo "$failures failure(s)"; echo "stderr:"; cat "$dir/stderr"; exit 1; }
echo PASS
