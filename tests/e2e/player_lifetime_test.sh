#!/bin/sh
# Nothing of a player outlives Quaverly on a real X server (Xvfb), however
# Quaverly ends while a track plays: a termination signal, SIGKILL, a fatal
# signal sent from outside, the X server ending. The player is the stand-in
# (cleans up for 150 ms on SIGTERM and logs it, has a child of its own);
# within 1 s of Quaverly's end no process of the player's session may be
# left, zombies included, and the stand-in must have cleaned up.
quaverly_playing=$1
stand_in=$2
command -v Xvfb >/dev/null || { echo "Xvfb missing"; exit 77; }
. "${0%/*}/../support/no_session_bus.sh"
. "${0%/*}/../support/own_session.sh"

status=0
for way in TERM INT HUP KILL SEGV BUS ABRT xserver; do
    dir=$(mktemp -d)
    own_runtime_folder
    without_session_bus
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dir/display" 2>/dev/null &
    xvfb=$!
    for i in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.05; done
    printf '%s\r\n%s\r\n0\r\n' "$stand_in" "'$dir/log' cleans-up" >"$dir/quaverly.ini"
    : >"$dir/t0.mp3"; : >"$dir/t1.mp3"   # a track whose file is missing is not played
    (cd "$dir" && DISPLAY=:$(cat "$dir/display") XDG_CONFIG_HOME="$dir" QT_QPA_PLATFORM=xcb \
        exec "$quaverly_playing" "$dir/t0.mp3" "$dir/t1.mp3") 2>"$dir/stderr" &
    app=$!
    player=
    for i in $(seq 200); do
        player=$(awk '/^start/ { print $2; exit }' "$dir/log" 2>/dev/null)
        [ -n "$player" ] && break
        sleep 0.05
    done
    if [ -z "$player" ]; then
        echo "FAIL $way: no player started"; cat "$dir/stderr"; status=1
        kill -9 $app $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$dir"; continue
    fi
    session=$(ps -o sid= -p "$player" | tr -d ' ')
    before=$(ps -e -o sid= | grep -c "^ *$session\$")

    if [ "$way" = xserver ]; then kill -TERM $xvfb; else kill -$way $app; fi
    wait $app 2>/dev/null
    left=1
    for i in $(seq 20); do   # 20 x 50 ms: one second
        left=$(ps -e -o sid= | grep -c "^ *$session\$")
        [ "$left" -eq 0 ] && break
        sleep 0.05
    done
    if [ "$left" -ne 0 ]; then
        echo "FAIL $way: $left of $before processes of the player's session left after 1 s"
        ps -e -o pid,ppid,sid,stat,args | grep "^ *[0-9]* *[0-9]* *$session " 
        status=1
    elif ! grep -q "^cleaned $player\$" "$dir/log"; then
        echo "FAIL $way: the player was not let clean up"; status=1
    else
        echo "ok   $way: $before processes of the player's session, none left"
    fi
    pkill -9 -s "$session" 2>/dev/null
    kill -9 $xvfb 2>/dev/null; wait 2>/dev/null
    rm -rf "$dir"
done
exit $status
