#!/bin/sh
# The desktop launch's list and place survive however Quaverly ends: a
# play-all of ten tracks in the desktop data folder, on Xvfb and a session
# bus of its own, with a stand-in player that plays each track for 3 s and
# notes when it started which track. At a random moment Quaverly is ended by
# SIGKILL, SIGTERM, the loss of its X server, or SIGKILL of the player's
# supervisor and then of Quaverly; the state file left must hold the list
# as it was, the track that played and its position at most 5 s behind
# (exact after SIGTERM, a clean end). The next start must bring them back:
# the media controls' Play starts the play-all at that track. Round after
# round, each starting where the last one ended.
quaverly=$1
probe=$2
for tool in Xvfb dbus-run-session playerctl; do
    command -v $tool >/dev/null || { echo "$tool missing"; exit 77; }
done
. "${0%/*}/../support/own_session.sh"
on_own_session_bus "$@"

dir=$(mktemp -d)
app=; xvfb=
cleanup() { kill -9 $app $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$dir"; }
trap cleanup EXIT
. "${0%/*}/../support/script_checks.sh"
. "${0%/*}/../support/xvfb.sh"

now_ms() { date +%s%3N; }
can_play() { [ "$(dbus-send --session --print-reply=literal --dest=org.mpris.MediaPlayer2.quaverly \
    /org/mpris/MediaPlayer2 org.freedesktop.DBus.Properties.Get string:org.mpris.MediaPlayer2.Player \
    string:CanPlay 2>/dev/null | tr -s ' ' ' ')" = " variant boolean true" ]; }
# A random whole number in [$1, $2].
random_in() { echo $(( $1 + $(od -An -N2 -tu2 /dev/urandom | tr -d ' ') % ($2 - $1 + 1) )); }

data=$dir/data/quaverly
mkdir -p "$data" "$dir/music"
own_runtime_folder
cat >"$dir/player" <<'EOF'
#!/bin/sh
for track; do :; done
echo "start $(date +%s%3N) $track" >>"${0%/*}/starts"
sleep 3
EOF
chmod +x "$dir/player"
printf '%s/player\r\n\r\n0\r\n' "$dir" >"$data/quaverly.ini"
: >"$dir/starts"
entries=
for i in 0 1 2 3 4 5 6 7 8 9; do
    track="$dir/music/track $i.mp3"
    head -c 4096 /dev/urandom >"$track"
    entries="$entries${entries:+,}{\"path\": \"$track\", \"song\": \"\"}"
done
printf '{"format": 1, "entries": [%s], "current": -1, "position_ms": 0, "paused": false}\n' \
    "$entries" >"$data/quaverly-state.json"
"$probe" "$data/quaverly-state.json" | grep '^entry ' >"$dir/list"
[ "$(wc -l <"$dir/list")" -eq 10 ] || { echo "FAIL: the test's own state file"; exit 1; }

index_of() { grep -n "^entry $1\$" "$dir/list" | cut -d: -f1 | awk '{ print $1 - 1 }'; }
field() { "$probe" "$data/quaverly-state.json" | awk -v f="$1" '$1 == f { print $2 }'; }

expected=0
rounds=16
for round in $(seq $rounds); do
    case $((round % 4)) in
    0) way=KILL ;; 1) way=TERM ;; 2) way=xserver ;; 3) way=supervisor ;;
    esac
    rm -f "$dir/display"
    before=$(wc -l <"$dir/starts")
    start_xvfb
    (cd "$dir" && XDG_DATA_HOME="$dir/data" XDG_CONFIG_HOME="$dir" \
        QT_QPA_PLATFORM=xcb exec "$quaverly" --desktop-launch) 2>>"$dir/stderr" &
    app=$!
    until_ok sh -c 'playerctl -l 2>/dev/null | grep -qx quaverly' ||
        { fail "round $round: Quaverly never on the bus"; cat "$dir/stderr"; break; }
    # Nothing plays by itself after the restore: once the list is back,
    # nothing plays and no player has started.
    until_ok can_play || fail "round $round: the remembered list did not come back"
    expect "round $round: the status after the restore" Stopped "$(playerctl -p quaverly status 2>/dev/null)"
    [ "$(wc -l <"$dir/starts")" -eq "$before" ] || fail "round $round: something played by itself"
    kept_before=$("$probe" "$data/quaverly-state.json" | grep -v '^entry ')
    playerctl -p quaverly play
    played_from=$(now_ms)
    until_ok sh -c "[ \$(wc -l <'$dir/starts') -gt $before ]" ||
        { fail "round $round: Play played nothing"; break; }
    first=$(sed -n "$((before + 1))p" "$dir/starts" | cut -d' ' -f3-)
    expect "round $round: the track Play resumed" "$expected" "$(index_of "$first")"

    sleep "$(random_in 3 45 | sed 's/.$/.&/')"
    killed=$(now_ms)
    case $way in
    xserver) kill -TERM $xvfb ;;
    supervisor)
        for p in $(ps -o pid= --ppid $app); do kill -9 "$p"; done
        kill -9 $app ;;
    *) kill -$way $app ;;
    esac
    wait $app 2>/dev/null
    app=
    kill -9 $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; xvfb=

    # What played last when it was killed: the last start before the kill.
    last=$(awk -v k="$killed" '$2 <= k' "$dir/starts" | tail -1)
    played_at=$(echo "$last" | cut -d' ' -f2)
    played=$(index_of "$(echo "$last" | cut -d' ' -f3-)")
    if ! "$probe" "$data/quaverly-state.json" | grep '^entry ' | cmp -s - "$dir/list"; then
        fail "round $round ($way): the list is not as it was"; "$probe" "$data/quaverly-state.json"
        break
    fi
    current=$(field current)
    position=$(field position)
    ran=$((killed - played_at))
    [ $ran -gt 3000 ] && ran=3000   # the track ends after 3 s, its time with it
    if [ $((killed - played_from)) -lt 1500 ] &&
       [ "$("$probe" "$data/quaverly-state.json" | grep -v '^entry ')" = "$kept_before" ]; then
        : # within the second a change waits to be written: the place as it was
    elif [ "$current" = "$((played + 1))" ] && [ "$position" -le 1500 ]; then
        : # the next track was announced, its player not started yet
    elif [ "$current" != "$played" ]; then
        fail "round $round ($way): track $current kept, $played played"
    elif [ "$position" -gt $((ran + 500)) ] || [ "$position" -lt $((ran - 5500)) ]; then
        fail "round $round ($way): position $position kept, $ran ms played"
    elif [ "$way" = TERM ] && [ "$position" -lt $((ran - 1000)) ]; then
        fail "round $round ($way): a clean end keeps position $position, $ran ms played"
    else
        echo "ok   round $round ($way): track $current at $position ms, $ran ms played"
    fi
    expected=$current
    [ "$expected" -ge 0 ] || expected=0
done
[ $failures -eq 0 ] || { echo "--- stderr"; tail -20 "$dir/stderr"; }
exit $((failures > 0))
