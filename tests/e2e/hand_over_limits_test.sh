#!/bin/sh
# What a process of the same user can do to the running Quaverly through its
# hand-over socket, and what a launch's answer is worth, with the real
# program on Xvfb and its own session bus, a stand-in player that notes each
# track it is given, and the list read back by playing it through the media
# controls:
#   hand_over_limits_test.sh QUAVERLY
# A launch that gives up before or after its commit (stopped, killed, too
# late, or timed out against a stopped Quaverly) never has its files added,
# and its retry adds them once; a sender of garbage adds nothing. 1,100 connections
# held at the usual limit of 1,024 descriptors, or connections held until
# Quaverly has no descriptor left: Quaverly does not spin, lives, plays, and
# takes a normal launch after the flood. 400 unfinished 4 MiB messages:
# Quaverly's memory stays bounded.
quaverly=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
for tool in Xvfb xprop python3 dbus-run-session playerctl; do
    command -v $tool >/dev/null || { echo "$tool missing"; exit 77; }
done
. "${0%/*}/../support/own_session.sh"
on_own_session_bus "$@"

dir=$(mktemp -d)
app=; flood=
cleanup() { kill -CONT $app 2>/dev/null; kill $app $flood $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$dir"; }
trap cleanup EXIT
. "${0%/*}/../support/script_checks.sh"

. "${0%/*}/../support/xvfb.sh"
start_xvfb
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
own_runtime_folder
export XDG_CONFIG_HOME="$dir" XDG_DATA_HOME="$dir/data" HOME="$dir/home"
mkdir "$HOME"

# The stand-in: notes its track's exact bytes and ends.
cat >"$dir/player" <<'EOF'
#!/bin/sh
for track; do :; done
printf '%s\n' "$track" >>"${0%/*}/played"
EOF
chmod +x "$dir/player"
: >"$dir/played"
music=$dir/music
mkdir "$music"
printf '%s/player\r\n\r\n0\r\n' "$dir" >"$music/quaverly.ini"
for f in g1 g2 g3 a1 b1 c1; do printf 'x' >"$music/$f.mp3"; done

played_lines() { wc -l <"$dir/played" | tr -d ' '; }
played_more_than() { [ "$(played_lines)" -gt "$1" ]; }
on_bus() { playerctl -l 2>/dev/null | grep -qx quaverly; }
# Plays the whole list through the media controls and prints the tracks
# the player got, in order. The list is played when the status is Stopped
# after a start and no track is named any more (between tracks it is
# Stopped too, but the finished track stays named until the next starts).
list_played() {
    [ "$(playerctl -p quaverly status 2>/dev/null)" = Stopped ] &&
        [ -z "$(playerctl -p quaverly metadata mpris:trackid 2>/dev/null)" ]
}
the_list() {
    before=$(played_lines)
    playerctl -p quaverly play
    until_ok played_more_than "$before"
    # A second a track (the pause between tracks): up to 30 s.
    until_ok list_played || until_ok list_played || until_ok list_played
    tail -n +$((before + 1)) "$dir/played" | paste -sd'|'
}
launch() { (cd "$music" && "$quaverly" "$@") 2>>"$dir/stderr"; }
alive() { kill -0 "$app" 2>/dev/null && [ "$(cut -d' ' -f3 /proc/$app/stat)" != Z ]; }
# Quaverly's CPU time (user and system, in clock ticks) over two seconds.
cpu() { awk '{ print $14 + $15 }' /proc/$app/stat; }
cpu_over_two_seconds() { c0=$(cpu); sleep 2; echo $(($(cpu) - c0)); }
ticks=$(getconf CLK_TCK)
descriptors() { ls /proc/$app/fd | wc -l | tr -d ' '; }
kib() { awk -v k="$1:" '$1 == k { print $2 }' /proc/$app/status; }

# The sender's side, by hand: see the commands below.
cat >"$dir/sender.py" <<'EOF'
import os, resource, select, signal, socket, struct, sys, time
path, command = sys.argv[1], sys.argv[2]
def field(b): return struct.pack('<I', len(b)) + b
def message(folder, files):
    body = b'\0' + field(folder) + struct.pack('<I', len(files)) + b''.join(field(f) for f in files)
    return b'QVHAND02' + struct.pack('<I', 12 + len(body)) + body
def line(s):
    got = b''
    while not got.endswith(b'\n'):
        c = s.recv(1)
        if not c: break
        got += c
    return got.decode(errors='replace').strip() or '(closed)'
def connect_all(n, seconds):
    """Up to n connections, made without waiting; a full queue is tried again."""
    resource.setrlimit(resource.RLIMIT_NOFILE, (resource.getrlimit(resource.RLIMIT_NOFILE)[1],) * 2)
    held, end = [], time.monotonic() + seconds
    while len(held) < n and time.monotonic() < end:
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        s.setblocking(False)
        try:
            s.connect(path)
            held.append(s)
        except BlockingIOError:
            s.close()
            time.sleep(0.001)
    return held
def hold_until_ended(report):
    with open(report + '.tmp', 'w') as f: f.write(report_text)
    os.rename(report + '.tmp', report)
    signal.pause()
if command in ('before-commit', 'killed', 'stalled', 'after-commit', 'garbage'):
    # A launch of files that gives up at a step of its own, or speaks garbage.
    folder, track = sys.argv[3].encode(), sys.argv[4].encode()
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.settimeout(8)
    s.connect(path)
    s.sendall(message(folder, [track]))
    first = line(s)
    print(first)
    if command == 'killed':
        os.kill(os.getpid(), signal.SIGKILL)
    if command == 'garbage':
        s.sendall(b'NONSENSE\n')
        print(line(s))
    if command == 'stalled':
        # Stopped past the sender's 5 s after READY, then the commit.
        time.sleep(5.5)
        try:
            s.sendall(b'COMMIT\n')
            print(line(s))
        except (BrokenPipeError, ConnectionResetError):
            print('(closed)')
    if command == 'after-commit':
        # Quaverly stops right after its READY; the commit goes out, no
        # answer comes in time, and the sender gives up as a launch does.
        pid = int(sys.argv[5])
        os.kill(pid, signal.SIGSTOP)
        s.sendall(b'COMMIT\n')
        time.sleep(0.3)
        s.shutdown(socket.SHUT_RD)
        s.setblocking(False)
        try:
            print('queued: ' + (s.recv(64).decode() or '(nothing)'))
        except BlockingIOError:
            print('queued: (nothing)')
        s.close()
        os.kill(pid, signal.SIGCONT)
    s.close()
elif command == 'hold':
    # n connections, held without a byte sent.
    n, report = int(sys.argv[3]), sys.argv[4]
    held = connect_all(n, 3)
    report_text = 'connected %d\n' % len(held)
    hold_until_ended(report)
elif command == 'unfinished':
    # n messages that declare 4 MiB and stop one byte short: each gets as
    # much as Quaverly takes in three seconds.
    n, report = int(sys.argv[3]), sys.argv[4]
    held = connect_all(n, 3)
    length = 4 << 20
    left = {s: length - 1 for s in held}
    chunk = b'QVHAND02' + struct.pack('<I', length) + b'\0' * 65524
    sent = {s: 0 for s in held}
    end = time.monotonic() + 3
    while left and time.monotonic() < end:
        poller = select.poll()
        by_fd = {s.fileno(): s for s in left}
        for fd in by_fd: poller.register(fd, select.POLLOUT)
        for fd, _ in poller.poll(100):
            s = by_fd[fd]
            offset = sent[s]
            data = chunk[:min(len(chunk), left[s])] if offset == 0 else b'\0' * min(65536, left[s])
            try:
                n = s.send(data)
            except OSError:
                del left[s]
                continue
            sent[s] += n; left[s] -= n
            if left[s] == 0: del left[s]
    report_text = 'connected %d, bytes sent %d\n' % (len(held), sum(sent.values()))
    hold_until_ended(report)
EOF
sender() { python3 "$dir/sender.py" "$socket" "$@"; }
# flood MODE N: the sender holds its connections in the background until
# ended; waits until they are made.
flood() {
    rm -f "$dir/flood-report"
    python3 "$dir/sender.py" "$socket" "$1" "$2" "$dir/flood-report" &
    flood=$!
    until_ok test -e "$dir/flood-report" || { sleep 5; test -e "$dir/flood-report"; } || fail "$1: the sender did not finish"
    echo "$1 $2: $(cat "$dir/flood-report" 2>/dev/null)"
}
end_flood() { kill $flood 2>/dev/null; wait $flood 2>/dev/null; flood=; }
# A Play through the media controls during the flood reaches the player.
play_works() {
    [ -n "$(the_list)" ] || fail "$1: a Play did not reach the player"
}

# Quaverly with the usual limit on open files.
(ulimit -S -n 1024; cd "$music" && exec "$quaverly") 2>>"$dir/stderr" &
app=$!
until_ok on_bus || fail "Quaverly is not on the bus"
until_ok sh -c "ls '$XDG_RUNTIME_DIR'/quaverly/*.socket >/dev/null 2>&1" || fail "no socket"
socket=$(ls "$XDG_RUNTIME_DIR"/quaverly/*.socket)
sleep 0.5  # past the start-up's own work, for the idle figures below
idle_descriptors=$(descriptors)

echo "--- launches that give up are never added; a retry adds once"
expect "a sender that gives up after READY" "READY" "$(sender before-commit "$music" "$music/g1.mp3")"
expect "a sender killed after READY" "READY" "$(sender killed "$music" "$music/g1.mp3" 2>/dev/null)"
expect "a sender that commits too late" "READY|(closed)" "$(sender stalled "$music" "$music/g1.mp3" | paste -sd'|')"
expect "a sender that gives up after its commit" "READY|queued: (nothing)" \
    "$(sender after-commit "$music" "$music/g1.mp3" "$app" | paste -sd'|')"
expect "garbage instead of a commit" "READY|REFUSED not a commit" "$(sender garbage "$music" "$music/g1.mp3" | paste -sd'|')"
launch g1.mp3
expect "the retry's exit status" 0 $?
# Quaverly busy beyond a launch's patience: the launch says so and fails,
# and its files are not added when Quaverly goes on.
kill -STOP "$app"
launch g2.mp3
expect "a launch against a stopped Quaverly: exit status" 1 $?
grep -q "does not answer" "$dir/stderr" || fail "the launch did not say that Quaverly does not answer"
kill -CONT "$app"
launch g2.mp3
expect "its retry's exit status" 0 $?
launch g3.mp3
expect "a later launch's exit status" 0 $?
expect "the list: each file once, none from a launch that gave up" \
    "$music/g1.mp3|$music/g2.mp3|$music/g3.mp3" "$(the_list)"

echo "--- 1,100 connections held at the usual limit"
flood hold 1100
c=$(cpu_over_two_seconds)
echo "CPU over 2 s during the flood: $c ticks of $ticks a second"
[ "$c" -le $((ticks * 2 / 5)) ] || fail "1,100 connections: Quaverly spins ($c ticks in 2 s)"
alive || fail "1,100 connections: Quaverly ended"
d=$(descriptors)
[ "$d" -le $((idle_descriptors + 40)) ] || fail "1,100 connections: $d descriptors open, $idle_descriptors idle"
play_works "1,100 connections"
end_flood
launch a1.mp3
expect "a launch after the flood: exit status" 0 $?

echo "--- connections held until Quaverly has no descriptor left"
# Quaverly's limit is lowered to what it holds and 8 more: the flood takes
# the 8, and the reserve it gives back is what the rest of Quaverly has.
python3 -c "import resource, sys; pid = int(sys.argv[1]); resource.prlimit(pid, resource.RLIMIT_NOFILE, ($(descriptors) + 8, resource.prlimit(pid, resource.RLIMIT_NOFILE)[1]))" "$app" ||
    fail "cannot lower Quaverly's limit"
flood hold 300
c=$(cpu_over_two_seconds)
echo "CPU over 2 s out of descriptors: $c ticks of $ticks a second"
[ "$c" -le $((ticks * 2 / 5)) ] || fail "out of descriptors: Quaverly spins ($c ticks in 2 s)"
alive || fail "out of descriptors: Quaverly ended"
play_works "out of descriptors"
end_flood
python3 -c "import resource, sys; resource.prlimit(int(sys.argv[1]), resource.RLIMIT_NOFILE, (1024, resource.prlimit(int(sys.argv[1]), resource.RLIMIT_NOFILE)[1]))" "$app"
launch b1.mp3
expect "a launch after the flood: exit status" 0 $?

echo "--- 400 unfinished messages of 4 MiB"
idle_rss=$(kib VmRSS)
echo 5 >/proc/$app/clear_refs  # the peak from here on
flood unfinished 400
peak=$(kib VmHWM)
echo "RSS idle $idle_rss KiB, peak during the flood $peak KiB"
# The messages may hold 8 MiB between them; the flood's 1.6 GB may not.
[ "$peak" -le $((idle_rss + 24 * 1024)) ] || fail "400 unfinished messages: peak RSS $peak KiB, idle $idle_rss KiB"
alive || fail "400 unfinished messages: Quaverly ended"
end_flood
launch c1.mp3
expect "a launch after the flood: exit status" 0 $?

expect "the list after the floods" \
    "$music/g1.mp3|$music/g2.mp3|$music/g3.mp3|$music/a1.mp3|$music/b1.mp3|$music/c1.mp3" "$(the_list)"
alive || fail "Quaverly ended"

if [ -s "$dir/stderr" ]; then
    echo "standard error:"; cat "$dir/stderr"
fi
[ $failures -eq 0 ] && echo PASS
exit $((failures > 0))
