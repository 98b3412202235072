#!/bin/sh
# A stand-in for a player: stand_in_player.sh LOG MODE [TRACK...]
# Starts a child of its own, notes "start PID CHILD" in LOG, and plays until
# it is ended. MODE says what it does with SIGTERM:
#   cleans-up  takes 150 ms to clean up (ending its child), notes "cleaned PID"
#   ignores    ignores it (as does its child), so only SIGKILL ends it
#   ends       ends at once (the default action)
#   daemonises ignores it, and first leaves a daemon behind that ignores it
#              too: a session of its own, a double fork away from the
#              player, so its parent has ended; notes "daemon PID CHILD"
#              before "start"
log=$1
mode=$2
case $mode in
cleans-up)
    trap 'sleep 0.15; kill $child 2>/dev/null; echo "cleaned $$" >> "$log"; exit 0' TERM ;;
ignores)
    trap '' TERM ;;
daemonises)
    trap '' TERM
    ( setsid sh -c 'sleep 1000 & echo "daemon $$ $!" >> "$1"; wait' daemon "$log" & )
    while ! grep -q '^daemon ' "$log" 2>/dev/null; do sleep 0.01; done ;;
esac
sleep 1000 &
child=$!
echo "start $$ $child" >> "$log"
# The child is in the player's process group, so a SIGTERM to the group ends
# it too and the wait returns; the trap then runs. Wait again for ever in
# case something else ended it.
while :; do
    wait
    sleep 1000 &
    wait
done
