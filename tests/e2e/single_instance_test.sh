#!/bin/sh
# One Quaverly per data folder, with the real program on Xvfb and a stand-in
# player that notes each track it is given:
#   single_instance_test.sh QUAVERLY DESKTOP_ENTRY bus|nobus
# A second launch in a folder hands its files to the first and exits 0;
# three launches at once end as one process holding all their files;
# another folder gets its own Quaverly; a stale socket (SIGKILL) is no
# obstacle; hostile, cut-off and too long hand-overs add nothing and break
# nothing; a Quaverly that closes a launch's connection unanswered (it was
# ending) leaves the launch to run for the folder itself; the desktop entry's main action plays the first file when nothing
# plays, its "Add to playlist" action only adds, and the menu's data folder
# gets a quaverly.db. With a session bus the lists are read back by playing
# them through the media controls; without one by what the desktop plays.
quaverly=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
entry=$2
bus=$3
for tool in Xvfb xdotool python3 gio; do
    command -v $tool >/dev/null || { echo "$tool missing"; exit 77; }
done
. "${0%/*}/../support/own_session.sh"
if [ "$bus" = bus ]; then
    command -v dbus-run-session >/dev/null && command -v playerctl >/dev/null || { echo "no dbus-run-session/playerctl"; exit 77; }
    on_own_session_bus "$@"
fi

dir=$(mktemp -d)
pids=""
cleanup() { kill $pids $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$dir"; }
trap cleanup EXIT
. "${0%/*}/../support/script_checks.sh"

. "${0%/*}/../support/xvfb.sh"
. "${0%/*}/../support/no_session_bus.sh"
[ "$bus" = bus ] || without_session_bus
start_xvfb
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
own_runtime_folder
export XDG_CONFIG_HOME="$dir" XDG_DATA_HOME="$dir/data" HOME="$dir/home"
mkdir "$HOME"

# The stand-in: notes its track's exact bytes; plays on while "hold" exists.
cat >"$dir/player" <<'EOF'
#!/bin/sh
for track; do :; done
d=${0%/*}
printf '%s\n' "$track" >>"$d/played"
while [ -e "$d/hold" ]; do sleep 0.05; done
EOF
chmod +x "$dir/player"
: >"$dir/played"
folder() {
    mkdir -p "$1"
    printf '%s/player\r\n\r\n0\r\n' "$dir" >"$1/quaverly.ini"
    shift_dir=$1; shift
    for f; do printf 'x' >"$shift_dir/$f"; done
}
# A second Quaverly's title goes on with its folder.
windows() { xdotool search --onlyvisible --name '^Quaverly v0\.5' 2>/dev/null | wc -l | tr -d ' '; }
windows_are() { [ "$(windows)" = "$1" ]; }
# The pids of this test's Quaverly processes: this program, working in a
# folder of this test (other tests may run the same program meanwhile).
ours() {
    for p in /proc/[0-9]*; do
        [ "$(readlink "$p/exe" 2>/dev/null)" = "$quaverly" ] || continue
        case $(readlink "$p/cwd" 2>/dev/null) in "$dir"/*) echo "${p#/proc/}" ;; esac
    done
}
instances() { ours | wc -l | tr -d ' '; }
instances_are() { [ "$(instances)" = "$1" ]; }
played_lines() { wc -l <"$dir/played" | tr -d ' '; }
played_more_than() { [ "$(played_lines)" -gt "$1" ]; }
on_bus() { playerctl -l 2>/dev/null | grep -qx "$1"; }
# Plays the whole list of the Quaverly with pid $1 through the media
# controls and prints the tracks the player got, in order.
list_of() {
    name=quaverly
    [ "$(playerctl -l 2>/dev/null | grep -c '^quaverly')" -gt 1 ] && name=quaverly.instance$1
    until_ok on_bus "$name" || { echo "(not on the bus)"; return; }
    before=$(played_lines)
    playerctl -p "$name" play
    # The list is played when the status is Stopped again after a start and
    # no track is named any more: between tracks it is Stopped too, but the
    # finished track stays in the metadata until the next one starts.
    until_ok played_more_than "$before"
    until_ok sh -c "[ \"\$(playerctl -p $name status 2>/dev/null)\" = Stopped ] &&
                    [ -z \"\$(playerctl -p $name metadata mpris:trackid 2>/dev/null)\" ]"
    tail -n +$((before + 1)) "$dir/played"
}
start() {  # start FOLDER ARGS...: a first Quaverly, in the background
    f=$1; shift
    (cd "$f" && exec "$quaverly" "$@") 2>>"$dir/stderr" &
    last=$!
    pids="$pids $last"
}
end() { kill "$1" 2>/dev/null; wait "$1" 2>/dev/null; }

echo "--- two launches in one folder"
folder "$dir/a" a.mp3 b.mp3 "c d.mp3"
start "$dir/a" a.mp3
first=$last
until_ok windows_are 1 || fail "no main window"
(cd "$dir/a" && "$quaverly" b.mp3 "c d.mp3")
expect "second launch's exit status" 0 $?
expect "Quaverly processes" 1 "$(instances)"
expect "windows" 1 "$(windows)"
(cd "$dir/a" && "$quaverly")
expect "a launch without files: exit status" 0 $?
expect "Quaverly processes after a launch without files" 1 "$(instances)"
if [ "$bus" = bus ]; then
    expect "the first Quaverly's list" "$dir/a/a.mp3|$dir/a/b.mp3|$dir/a/c d.mp3" \
        "$(list_of $first | paste -sd'|')"
fi
end $first

echo "--- three launches at the same moment"
folder "$dir/b" x1.mp3 x2.mp3 x3.mp3
(cd "$dir/b" && "$quaverly" x1.mp3 2>>"$dir/stderr"; echo "exit $?" >>"$dir/three") &
t1=$!
(cd "$dir/b" && "$quaverly" x2.mp3 2>>"$dir/stderr"; echo "exit $?" >>"$dir/three") &
t2=$!
(cd "$dir/b" && "$quaverly" x3.mp3 2>>"$dir/stderr"; echo "exit $?" >>"$dir/three") &
t3=$!
pids="$pids $t1 $t2 $t3"
until_ok sh -c "[ -f '$dir/three' ] && [ \$(wc -l <'$dir/three') -eq 2 ]" || fail "not two launches ended"
expect "the two that handed over" "exit 0|exit 0" "$(paste -sd'|' "$dir/three")"
until_ok windows_are 1 || fail "windows: $(windows)"
expect "Quaverly processes" 1 "$(instances)"
second=$(ours)
if [ "$bus" = bus ]; then
    expect "one list with all three" "$dir/b/x1.mp3|$dir/b/x2.mp3|$dir/b/x3.mp3" \
        "$(list_of $second | sort | paste -sd'|')"
fi

echo "--- another folder"
folder "$dir/c" y.mp3
start "$dir/c" y.mp3
other=$last
until_ok windows_are 2 || fail "no second window for another folder"
expect "Quaverly processes" 2 "$(instances)"
# Told apart: the second names its folder in its title and its media-control
# identity, and opens 32 pixels right of and above the first (which the
# template puts near the bottom of the screen).
dash=$(printf '\342\200\224')  # an em dash
window_at() {  # window_at TITLE: "X Y" of the visible window with that exact title
    for w in $(xdotool search --onlyvisible --name '^Quaverly v0\.5' 2>/dev/null); do
        [ "$(xdotool getwindowname "$w")" = "$1" ] || continue
        xdotool getwindowgeometry --shell "$w" | awk -F= '$1 == "X" { x = $2 } $1 == "Y" { y = $2 } END { print x, y }'
    done
}
second_titled() { [ -n "$(window_at "Quaverly v0.5 $dash $dir/c")" ]; }
until_ok second_titled ||
    fail "the second window's title does not name its folder"
first_at=$(window_at "Quaverly v0.5")
other_at=$(window_at "Quaverly v0.5 $dash $dir/c")
if [ -n "$first_at" ] && [ -n "$other_at" ]; then
    expect "the second window's place" "$(echo "$first_at" | awk '{ print $1 + 32, $2 - 32 }')" "$other_at"
else
    fail "windows not found: first at '$first_at', second at '$other_at'"
fi
if [ "$bus" = bus ]; then
    until_ok on_bus "quaverly.instance$other" || fail "the second Quaverly is not on the bus"
    expect "the second Quaverly's identity" "Quaverly $dash $dir/c" "$(dbus-send --session --print-reply=literal --dest="org.mpris.MediaPlayer2.quaverly.instance$other" /org/mpris/MediaPlayer2 \
            org.freedesktop.DBus.Properties.Get string:org.mpris.MediaPlayer2 string:Identity | sed 's/^ *variant *//; s/ *$//')"
fi
end $other

echo "--- a Quaverly killed with SIGKILL leaves no obstacle"
[ "$(echo "$second" | wc -w)" -eq 1 ] || { fail "not one Quaverly to kill: '$second'"; exit 1; }
kill -KILL "$second"
wait "$t1" "$t2" "$t3" 2>/dev/null
until_ok windows_are 0
[ -n "$(ls "$XDG_RUNTIME_DIR"/quaverly/*.socket 2>/dev/null)" ] || fail "the killed Quaverly's socket is not there to test"
start "$dir/b" x1.mp3
third=$last
until_ok windows_are 1 || fail "no window after a stale socket"
(cd "$dir/b" && "$quaverly" x2.mp3)
expect "a hand-over to the new Quaverly: exit status" 0 $?
expect "Quaverly processes" 1 "$(instances)"
if [ "$bus" = bus ]; then
    expect "the new Quaverly's list" "$dir/b/x1.mp3|$dir/b/x2.mp3" "$(list_of $third | paste -sd'|')"
fi

echo "--- hostile, malformed and cut-off hand-overs"
socket=$(ls "$XDG_RUNTIME_DIR"/quaverly/*.socket)
python3 - "$socket" "$dir/b" "$dir/b/x3.mp3" >"$dir/hostile" 2>&1 <<'EOF'
import socket, struct, sys
path, folder, track = sys.argv[1], sys.argv[2].encode(), sys.argv[3].encode()
def field(b): return struct.pack('<I', len(b)) + b
def message(flags, folder, files, count=None):
    body = bytes([flags]) + field(folder) + struct.pack('<I', len(files) if count is None else count)
    body += b''.join(field(f) for f in files)
    return b'QVHAND02' + struct.pack('<I', 12 + len(body)) + body
def send(name, data, shut=False):
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.settimeout(8)
    s.connect(path)
    # Quaverly reads no further than it must to refuse: what it left
    # unread resets the connection after its answer.
    reply = b''
    try:
        s.sendall(data)
        if shut: s.shutdown(socket.SHUT_WR)
        while True:
            chunk = s.recv(512)
            if not chunk: break
            reply += chunk
    except (BrokenPipeError, ConnectionResetError):
        try:
            reply += s.recv(512)
        except OSError:
            pass
        reply = reply or b'(reset)'
    print(name + ': ' + (reply.decode(errors='replace').strip() or '(closed)'))
good = message(0, folder, [track])
send('not ours', b'GET / HTTP/1.0\r\n\r\n')
send('too long', b'QVHAND02' + struct.pack('<I', 64 << 20) + b'\0' * 1024)
send('cut off', good[:-3], shut=True)
send('count lie', message(0, folder, [track], count=1000000))
send('relative', message(0, folder, [b'x3.mp3']))
send('NUL', message(0, folder, [track + b'\0/etc/passwd']))
send('trailing', good[:8] + struct.pack('<I', len(good) + 4) + good[12:] + b'MORE')
send('flags', message(0x80, folder, [track]))
send('other folder', message(0, b'/elsewhere', [track]))
EOF
cat "$dir/hostile"
for name in "not ours" "too long" "count lie" "relative" "NUL" "trailing" "flags" "other folder"; do
    grep -q "^$name: REFUSED " "$dir/hostile" || fail "$name: not refused"
done
grep -q "^cut off: (closed)$" "$dir/hostile" || fail "cut off: answered"
kill -0 "$third" 2>/dev/null || fail "Quaverly ended after the hostile hand-overs"
(cd "$dir/b" && "$quaverly" x3.mp3)
expect "a good hand-over after them: exit status" 0 $?
if [ "$bus" = bus ]; then
    expect "the list after them" "$dir/b/x1.mp3|$dir/b/x2.mp3|$dir/b/x3.mp3" "$(list_of $third | paste -sd'|')"
fi
end $third

echo "--- a Quaverly that closes without answering, as one that is ending"
# The launch tries again: the name is free then (its socket file left
# behind), and the launch becomes the Quaverly for the folder.
rm -f "$socket"
python3 - "$socket" "$dir/ending-ready" <<'EOF' &
import socket, sys
path, ready = sys.argv[1], sys.argv[2]
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.bind(path)
s.listen(1)
open(ready, 'w').close()
conn, _ = s.accept()
conn.recv(16)
conn.close()
s.close()
EOF
ending=$!
until_ok test -e "$dir/ending-ready" || fail "no stand-in for an ending Quaverly"
start "$dir/b" x2.mp3
fourth=$last
wait $ending
until_ok windows_are 1 || fail "the launch did not become the folder's Quaverly"
expect "Quaverly processes" 1 "$(instances)"
kill -0 "$fourth" 2>/dev/null || fail "the launch ended instead of running"
if [ "$bus" = bus ]; then
    expect "its list" "$dir/b/x2.mp3" "$(list_of $fourth | paste -sd'|')"
fi
end $fourth

echo "--- the desktop entry's actions"
exec_line() {  # the Exec line of the main entry ("") or of an action
    awk -v group="${1:+Desktop Action $1}" '
        /^\[/ { current = substr($0, 2, length($0) - 2) }
        /^Exec=/ && current == (group == "" ? "Desktop Entry" : group) { sub(/^Exec=/, ""); print }' "$entry"
}
expect "main action" "quaverly --desktop-launch %F" "$(exec_line)"
expect "Add to playlist" "quaverly --desktop-launch --enqueue %F" "$(exec_line enqueue)"
grep -q '^Name=Add to playlist$' "$entry" || fail "no action named Add to playlist"
data=$XDG_DATA_HOME/quaverly
folder "$data"
folder "$dir/music" m1.mp3 m2.mp3 m3.mp3 m4.mp3 m5.mp3 "it's \$(m6).mp3"
: >"$dir/played"
# The first file plays on until Quaverly ends, so the launches below meet a
# Quaverly that is playing.
touch "$dir/hold"
bin=$dir/bin
mkdir "$bin"
ln -s "$quaverly" "$bin/quaverly"
export PATH="$bin:$PATH"
# A file manager's launch: gio runs the main Exec line with the files.
(cd "$HOME" && gio launch "$entry" "$dir/music/m1.mp3" "$dir/music/m2.mp3") 2>>"$dir/stderr"
until_ok windows_are 1 || fail "no window from the desktop entry"
until_ok played_more_than 0 || fail "the first file was not played"
expect "played at the first start" "$dir/music/m1.mp3" "$(tail -1 "$dir/played")"
[ -f "$data/quaverly.db" ] && [ ! -s "$data/quaverly.db" ] || fail "no empty quaverly.db in the menu's data folder"
desk=$(ours)
pids="$pids $desk"
expect "its data folder" "$data" "$(readlink /proc/$desk/cwd)"
# While a file plays (Stop can be pressed): "Add to playlist" and the main
# action only add. (By hand from the Exec lines here: gio does not wait for
# a launch to end.)
(cd "$HOME" && quaverly --desktop-launch --enqueue "$dir/music/m4.mp3")
expect "Add to playlist: exit status" 0 $?
(cd "$HOME" && quaverly --desktop-launch "$dir/music/m5.mp3")
expect "main action while a file plays: exit status" 0 $?
expect "Quaverly processes" 1 "$(instances)"
expect "windows" 1 "$(windows)"
desktop_played="$dir/music/m1.mp3"
if [ "$bus" = bus ]; then
    # Stopped: the main action plays the first of its files.
    playerctl -p quaverly stop
    until_ok sh -c '[ "$(playerctl -p quaverly status 2>/dev/null)" = Stopped ]' || fail "not stopped"
    n=$(played_lines)
    (cd "$HOME" && gio launch "$entry" "$dir/music/it's \$(m6).mp3" "$dir/music/m3.mp3") 2>>"$dir/stderr"
    until_ok played_more_than "$n" || fail "the main action did not play its first file"
    expect "played by the main action" "$dir/music/it's \$(m6).mp3" "$(tail -1 "$dir/played")"
    desktop_played="$desktop_played|$dir/music/it's \$(m6).mp3"
fi
# Ending Quaverly handles every message it was sent before; only then is the
# player's log complete.
kill -TERM "$desk"
until_ok instances_are 0 || fail "Quaverly did not end"
rm -f "$dir/hold"
expect "all that was played from the desktop" "$desktop_played" "$(paste -sd'|' "$dir/played")"

if [ -s "$dir/stderr" ]; then
    echo "standard error:"; cat "$dir/stderr"
fi
[ $failures -eq 0 ] && echo PASS
exit $((failures > 0))
