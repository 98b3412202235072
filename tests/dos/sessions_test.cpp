// Player sessions: start, end notices, stopping whole process groups, and
// no child left behind. A fake player script records what it was given.
#include "dos/session_fixture.h"

#include <cstring>
#include <sys/socket.h>

#include <thread>

using namespace sessiontest;

namespace {

// Each name travels inside the one -c command string as a single shellQuoted word, and the player
// writes every argument it got followed by a NUL. That lets the test compare arguments byte for
// byte, even for names holding tabs, newlines or quotes.
TEST_F(Sessions, HostileTrackNameReachesThePlayerAsOneArgument)
{
    const std::vector<std::string> names = {
        "/music/two  blanks.mp3", "/music/it's.mp3",      "/music/\"quoted\".mp3",
        "/music/$HOME.mp3",       "/music/`touch tick`",  "/music/$(touch dollar)",
        "/music/a; touch semi",   "/music/a & touch amp", "/music/a | touch bar",
        "/music/<in.mp3",         "/music/>out.mp3",      "*",
        "-rf",                    "'",                    "''\\'",
        "back\\slash\ttab\nline", "~",                    "!#%{x,y}[ab]?",
    };
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const std::string tag = "t" + std::to_string(i);
        ULONG id = 0;
        // For "it's.mp3" the quoted word is 'it'\''s.mp3'; the command then reads "player.sh exit
        // tN 0 'it'\''s.mp3'", so the player exits 0 and the notice must carry 0.
        ASSERT_EQ(start(player("exit", tag) + " 0 " + shellQuoted(names[i]), &id), NO_ERROR);
        EXPECT_EQ(nextNotice(), notice(id, 0));
        const std::vector<std::string> expected = {"exit", tag, "0", names[i]};
        // Four recorded arguments are expected: mode, tag, status, and the name whole, not split
        // at blanks or expanded.
        EXPECT_EQ(splitNul(readFile(dir / (tag + ".args"))), expected);
    }
    // Nothing in a name was run: only the player's own records are here.
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string file = entry.path().filename().string();
        // The player's records are named t<index>.args, .fds and .env. A file made by a name's
        // command, such as "tick" or "dollar", fails this check: "tick" starts with 't', but its
        // second character is not a digit.
        EXPECT_TRUE(file == "player.sh" || (file[0] == 't' && std::isdigit(file[1]))) << file;
    }
}

TEST_F(Sessions, NaturalEndIsReportedWithItsExitStatusAndLeavesNoZombie)
{
    ULONG first = 0, second = 0;
    PID pid = 0;
    ASSERT_EQ(start(player("exit", "a") + " 7", &first, &pid), NO_ERROR);
    EXPECT_NE(first, 0u);
    EXPECT_NE(pid, 0u);
    // The player exits with status 7, which comes back unchanged as the notice's result, next to
    // the session id cut to USHORT.
    EXPECT_EQ(nextNotice(), notice(first, 7));

    ASSERT_EQ(start(player("exit", "b") + " 0", &second), NO_ERROR);
    EXPECT_NE(second, first);
    EXPECT_EQ(nextNotice(), notice(second, 0));

    // Ended sessions cannot be stopped, and nothing is left to reap.
    EXPECT_EQ(DosStopSession(STOP_SESSION_SPECIFIED, first), ERROR_SMG_INVALID_SESSION_ID);
    EXPECT_EQ(DosStopSession(STOP_SESSION_SPECIFIED, second), ERROR_SMG_INVALID_SESSION_ID);
    // Id 0 is refused the same way as an ended session's id.
    EXPECT_EQ(DosStopSession(STOP_SESSION_SPECIFIED, 0), ERROR_SMG_INVALID_SESSION_ID);
    EXPECT_TRUE(noChildLeft());
    EXPECT_EQ(nextNotice(0ms), std::nullopt);
}

// The fixture runs each test with its temporary directory as the current directory, so this
// relative file lands beside the player's records, and it stays open through the whole run: any
// leak would show in f.fds.
TEST_F(Sessions, PlayerGetsNullInputAndOutputAnErrorPipeTheEnvironmentAndNoOtherDescriptorOfOurs)
{
    setenv("QUAVERLY_TEST_ENV", "inherited", 1);
    int leak = open("leak.txt", O_CREAT | O_WRONLY, 0600);  // deliberately without close-on-exec
    ASSERT_GE(leak, 0);
    ULONG id = 0;
    ASSERT_EQ(start(player("exit", "f") + " 0", &id), NO_ERROR);
    EXPECT_EQ(nextNotice(), notice(id, 0));
    // The descriptor is closed and the variable unset only after the notice, so both were in place
    // for the player's whole life.
    close(leak);
    unsetenv("QUAVERLY_TEST_ENV");

    // f.fds lists readlink of 0, 1 and 2 first, then of every entry in the player's fd directory,
    // so the first three lines are the standard descriptors.
    std::istringstream fds(readFile(dir / "f.fds"));
    std::vector<std::string> links;
    for (std::string link; std::getline(fds, link);)
        links.push_back(link);
    ASSERT_GE(links.size(), 3u);
    for (int fd = 0; fd < 2; ++fd)
        EXPECT_EQ(links[fd], "/dev/null") << "fd " << fd;
    // A prefix check: the error descriptor links to something like "pipe:[N]".
    EXPECT_EQ(links[2].rfind("pipe:", 0), 0u) << links[2];
    for (const auto& link : links)
        EXPECT_EQ(link.find("leak.txt"), std::string::npos);
    // The player writes the variable with printf '%s' and no newline, so the file must hold
    // exactly the inherited value.
    EXPECT_EQ(readFile(dir / "f.env"), "inherited");
}

// A driven player's channel: on its standard input and output, or on its
// descriptor 3 with the standard streams on /dev/null; its end of file
// comes with the player's end, for nothing else holds the player's end.
TEST_F(Sessions, ADrivenPlayerTalksOverItsChannelWhoseEndIsThePlayersEnd)
{
    const struct {
        PlayerChannel kind;
        const char* command;
        const char* sent;
        const char* answer;
    } cases[] = {
        {PlayerChannel::Stdio, "read line; echo \"got $line\"", "hi\n", "got hi\n"},
        {PlayerChannel::Descriptor,
         "read line <&3; echo \"got $line\" >&3; "
         "[ \"$(readlink /proc/$$/fd/0)$(readlink /proc/$$/fd/1)\" = /dev/null/dev/null ] && echo null >&3",
         "hi\n", "got hi\nnull\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        ULONG id = 0;
        int channel = -1;
        // Giving a channel kind makes start() call DosStartDrivenSession rather than
        // DosStartSession.
        ASSERT_EQ(start(c.command, &id, nullptr, "/bin/sh", c.kind, &channel), NO_ERROR);
        ASSERT_GE(channel, 0);
        // The channel is close-on-exec in this process, so players started later cannot inherit it
        // and hold it open.
        EXPECT_EQ(fcntl(channel, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
        // MSG_NOSIGNAL turns a write to a vanished peer into an error return instead of a SIGPIPE
        // that would end the test binary.
        ASSERT_EQ(send(channel, c.sent, std::strlen(c.sent), MSG_NOSIGNAL), ssize_t(std::strlen(c.sent)));
        std::string got;
        // Without MSG_DONTWAIT, recv would block. An empty read gives -1, and the loop polls
        // again; only a 0 return, end of file, finishes the wait.
        const bool ended = eventually([&] {
            char chunk[256];
            const ssize_t n = recv(channel, chunk, sizeof chunk, MSG_DONTWAIT);
            if (n > 0)
                got.append(chunk, size_t(n));
            return n == 0;
        });
        EXPECT_TRUE(ended) << "no end of file: another process holds the player's end";
        EXPECT_EQ(got, c.answer);
        close(channel);
        EXPECT_EQ(nextNotice(), notice(id, 0));
    }
    EXPECT_TRUE(noChildLeft());
}

TEST_F(Sessions, StopEndsTheWholeProcessGroupAndIsReported)
{
    struct Case {
        const char* what;
        const char* prefix;
        USHORT result;
    };
    // A shell that ends on SIGTERM reports 128+15 = 143. With TERM ignored it outlasts the grace,
    // is killed, and reports 128+9 = 137.
    const Case cases[] = {
        {"ends on SIGTERM", "", 128 + SIGTERM},
        {"ignores SIGTERM", "trap '' TERM; ", 128 + SIGKILL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ULONG id = 0;
        PID pid = 0;
        ASSERT_EQ(start(c.prefix + player("wait", "w"), &id, &pid), NO_ERROR);
        // The player writes "$$ $!" to a temporary file and renames it to .ready, so the read
        // never sees a half-written line.
        auto [script, grandchild] = waitReady("w");
        ASSERT_GT(grandchild, 0);
        // A session and process group of its own, led by the started pid.
        EXPECT_EQ(getsid(script), pid_t(pid));
        EXPECT_EQ(getpgid(script), pid_t(pid));
        EXPECT_EQ(getpgid(grandchild), pid_t(pid));

        EXPECT_EQ(DosStopSession(STOP_SESSION_SPECIFIED, id), NO_ERROR);
        EXPECT_EQ(nextNotice(), notice(id, c.result));
        EXPECT_TRUE(eventually([&] { return processEnded(script) && processEnded(grandchild); }));
        EXPECT_EQ(DosStopSession(STOP_SESSION_SPECIFIED, id), ERROR_SMG_INVALID_SESSION_ID);
        EXPECT_TRUE(noChildLeft());
        // Without this, the next case's waitReady would find the old file at once and return pids
        // that have already ended.
        fs::remove(dir / "w.ready");
    }
}

TEST_F(Sessions, StopAllLeavesNoChildBehind)
{
    std::vector<std::pair<pid_t, pid_t>> players;
    for (const char* tag : {"s1", "s2", "s3"}) {
        ULONG id;
        std::string prefix = std::string(tag) == "s2" ? "trap '' TERM; " : "";
        ASSERT_EQ(start(prefix + player("wait", tag), &id), NO_ERROR);
        players.push_back(waitReady(tag));
    }
    DosStopAllSessions();
    // Checked before the processes themselves: DosStopAllSessions must have reaped every
    // supervisor and guard, including those of the session whose shell ignores SIGTERM.
    EXPECT_TRUE(noChildLeft());
    for (auto [script, grandchild] : players)
        EXPECT_TRUE(eventually([&] { return processEnded(script) && processEnded(grandchild); }));
    // One notice per session, whichever way each one ended; their order is not checked.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(nextNotice().has_value());
}

TEST_F(Sessions, FailedExecIsAnErrorAndPutsNoNotice)
{
    ULONG id = 0;
    EXPECT_EQ(start(player("exit", "x") + " 0", &id, nullptr, "/nonexistent/sh"),
              ERROR_SMG_START_FAILED);
    EXPECT_TRUE(noChildLeft());

    ULONG next = 0;
    ASSERT_EQ(start(player("exit", "y") + " 0", &next), NO_ERROR);
    // The next session's notice is the first one in the queue, so the failed start queued nothing.
    EXPECT_EQ(nextNotice(), notice(next, 0));  // the first and only notice
    EXPECT_EQ(nextNotice(50ms), std::nullopt);
}

TEST_F(Sessions, InputsOtherThanOneShellCommandAreRefused)
{
    // None of these has the "-c " form followed by a command that start() builds, and a null
    // pointer is refused too.
    for (const char* inputs : {"/C player.sh", "-cplayer.sh", "player.sh", "", (const char*)nullptr}) {
        STARTDATA sd{};
        sd.PgmName = "/bin/sh";
        sd.PgmInputs = inputs;
        sd.TermQ = TERM_QUEUE;
        ULONG id = 0;
        PID pid = 0;
        EXPECT_EQ(DosStartSession(&sd, &id, &pid), ERROR_INVALID_PARAMETER)
            << (inputs ? inputs : "null");
    }
    EXPECT_TRUE(noChildLeft());
}

// Sessions started by worker threads.
std::string g_command;
// Thread functions get only a ULONG, so the command and the outcome pass through these globals.
std::atomic<ULONG> g_workerSession;
std::atomic<bool> g_reached;

APIRET startFromWorker()
{
    std::string inputs = "-c " + g_command;
    STARTDATA sd{};
    sd.PgmName = "/bin/sh";
    sd.PgmInputs = inputs.c_str();
    sd.TermQ = TERM_QUEUE;
    ULONG id = 0;
    PID pid = 0;
    APIRET rc = DosStartSession(&sd, &id, &pid);
    // Stored whatever the result, so a start that was never reached leaves the 0 set by the test.
    g_workerSession = id;
    return rc;
}

void sleepThenStart(ULONG)
{
    // Set just before the long sleep, so once the test sees it, the thread is in or near DosSleep
    // when it is killed.
    g_reached = true;
    DosSleep(600000);
    startFromWorker();
}

TEST_F(Sessions, KilledThreadStartsNoSession)
{
    g_command = player("exit", "k") + " 0";
    g_workerSession = 0;
    g_reached = false;
    TID tid;
    ASSERT_EQ(DosCreateThread(&tid, sleepThenStart, 0, 0, 0x8000), NO_ERROR);
    ASSERT_TRUE(eventually([] { return g_reached.load(); }));
    DosKillThread(tid);
    EXPECT_TRUE(threadEnds(tid));

    // A later session whose notice comes first and alone shows the killed thread queued no notice
    // of its own.
    ULONG sentinel = 0;
    ASSERT_EQ(start(player("exit", "z") + " 0", &sentinel), NO_ERROR);
    EXPECT_EQ(nextNotice(), notice(sentinel, 0));
    EXPECT_EQ(nextNotice(50ms), std::nullopt);
    EXPECT_FALSE(fs::exists(dir / "k.args"));
    EXPECT_EQ(g_workerSession, 0u);
}

void startThenEnd(ULONG) { startFromWorker(); }

TEST_F(Sessions, SessionOutlivesTheThreadThatStartedIt)
{
    g_command = player("wait", "o");
    g_workerSession = 0;
    TID tid;
    ASSERT_EQ(DosCreateThread(&tid, startThenEnd, 0, 0, 0x8000), NO_ERROR);
    // The thread has fully ended before the session's fate is checked.
    DosWaitThread(&tid, DCWW_WAIT);
    ASSERT_NE(g_workerSession, 0u);
    auto [script, grandchild] = waitReady("o");
    std::this_thread::sleep_for(100ms);  // room for a wrongly armed death signal to strike

    EXPECT_FALSE(processEnded(script));
    EXPECT_EQ(DosStopSession(STOP_SESSION_SPECIFIED, g_workerSession), NO_ERROR);
    EXPECT_EQ(nextNotice(), notice(g_workerSession, 128 + SIGTERM));
}

// Stopping gives the player itself SIGTERM and the grace to act on it; what
// outlasts the grace is killed. Either way nothing of the session is left,
// not even a zombie, once the stop has returned.
TEST_F(Sessions, StopLetsThePlayerCleanUpAndLeavesNothingOfTheSession)
{
    struct Case {
        const char* mode;
        bool cleansUp;
    };
    for (const Case& c : {Case{"cleans-up", true}, Case{"ignores", false}, Case{"ends", false}}) {
        SCOPED_TRACE(c.mode);
        // A leftover log would let standInStarted read the previous case's "start" line and its
        // pids.
        fs::remove(dir / "log");
        ULONG id = 0;
        PID pid = 0;
        ASSERT_EQ(start(standIn(c.mode), &id, &pid), NO_ERROR);
        auto [player, child] = standInStarted();
        EXPECT_EQ(proctest::processInfo(player).session, pid_t(pid));

        EXPECT_EQ(DosStopSession(STOP_SESSION_SPECIFIED, id), NO_ERROR);
        // Read with no wait, right after the stop returned: the stop has already given the player
        // its grace, so any cleanup note is there.
        EXPECT_EQ(standInCleanedUp(), c.cleansUp);
        EXPECT_EQ(proctest::processesOfSession(pid_t(pid)), std::vector<pid_t>{});
        EXPECT_FALSE(proctest::runs(child));
        // The shell itself ends at SIGTERM at once.
        EXPECT_EQ(nextNotice(), notice(id, 128 + SIGTERM));
    }
    EXPECT_TRUE(noChildLeft());
}

TEST_F(Sessions, PauseStopsTheWholeGroupAndStopStillLetsThePlayerCleanUp)
{
    ULONG id = 0;
    PID pid = 0;
    ASSERT_EQ(start(standIn("cleans-up"), &id, &pid), NO_ERROR);
    auto [player, child] = standInStarted();
    auto allIn = [&](char state) {
        for (pid_t p : {pid_t(pid), player, child})
            if (proctest::processInfo(p).state != state)
                return false;
        return true;
    };
    auto noneIn = [&](char state) {
        for (pid_t p : {pid_t(pid), player, child})
            if (proctest::processInfo(p).state == state)
                return false;
        return true;
    };
    EXPECT_EQ(DosPauseSession(id), NO_ERROR);
    EXPECT_TRUE(eventually([&] { return allIn('T'); }));
    EXPECT_EQ(DosResumeSession(id), NO_ERROR);
    EXPECT_TRUE(eventually([&] { return noneIn('T'); }));

    EXPECT_EQ(DosPauseSession(id), NO_ERROR);
    EXPECT_TRUE(eventually([&] { return allIn('T'); }));
    EXPECT_EQ(DosStopSession(STOP_SESSION_SPECIFIED, id), NO_ERROR);
    // A SIGTERM sent to a stopped group only takes effect once the group continues; a cleanup note
    // here shows the stop let the paused player run again and act on it.
    EXPECT_TRUE(standInCleanedUp());
    EXPECT_EQ(proctest::processesOfSession(pid_t(pid)), std::vector<pid_t>{});
    EXPECT_TRUE(nextNotice().has_value());

    EXPECT_EQ(DosPauseSession(id), ERROR_SMG_INVALID_SESSION_ID);
    EXPECT_EQ(DosResumeSession(id), ERROR_SMG_INVALID_SESSION_ID);
    EXPECT_EQ(DosPauseSession(0), ERROR_SMG_INVALID_SESSION_ID);
}

// When the shell ends, whatever of the session still runs is stopped the
// way a stop does it before the end is reported: the notice means the
// session is over as a whole.
TEST_F(Sessions, ASessionEndsAsAWholeWhenItsShellEnds)
{
    struct Case {
        const char* what;
        std::string command;
        bool killShell;  // from outside, while the player plays
        USHORT result;
        bool cleansUp;
    };
    const Case cases[] = {
        {"player leaves a background child", standIn("cleans-up") + " & sleep 0.2; exit 3", false, 3,
         true},
        {"shell killed from outside", standIn("cleans-up"), true, 128 + SIGKILL, true},
        {"shell killed, player ignores SIGTERM", standIn("ignores"), true, 128 + SIGKILL, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(dir / "log");
        ULONG id = 0;
        PID pid = 0;
        ASSERT_EQ(start(c.command, &id, &pid), NO_ERROR);
        auto [player, child] = standInStarted();
        if (c.killShell)
            kill(pid_t(pid), SIGKILL);
        EXPECT_EQ(nextNotice(), notice(id, c.result));
        EXPECT_EQ(standInCleanedUp(), c.cleansUp);
        EXPECT_EQ(proctest::processesOfSession(pid_t(pid)), std::vector<pid_t>{});
        EXPECT_FALSE(proctest::runs(player));
        EXPECT_FALSE(proctest::runs(child));
        EXPECT_EQ(DosStopSession(STOP_SESSION_SPECIFIED, id), ERROR_SMG_INVALID_SESSION_ID);
    }
    EXPECT_TRUE(noChildLeft());
}

// A process that leaves the session's group (setsid) is still the
// session's: the supervisor, a subreaper, ends it with the rest.
TEST_F(Sessions, AProcessThatLeftTheGroupEndsWithTheSession)
{
    ULONG id = 0;
    PID pid = 0;
    const std::string pidFile = (dir / "escaped").string();
    // The escaped shell notes its pid, then execs sleep, keeping that pid, in a session of its
    // own.
    ASSERT_EQ(start("setsid sh -c 'echo $$ > " + pidFile + "; exec sleep 1000' & " +
                        standIn("ends"),
                    &id, &pid),
              NO_ERROR);
    standInStarted();
    // readFile gives an empty string while the file does not exist yet.
    ASSERT_TRUE(eventually([&] { return !readFile(pidFile).empty(); }));
    const pid_t escaped = pid_t(std::stol(readFile(pidFile)));
    EXPECT_NE(proctest::processInfo(escaped).session, pid_t(pid));
    EXPECT_EQ(DosStopSession(STOP_SESSION_SPECIFIED, id), NO_ERROR);
    // Checked at once, with no wait: the stop has already ended the escaped process, since it
    // remains a descendant of the supervisor.
    EXPECT_FALSE(proctest::runs(escaped));
    EXPECT_EQ(proctest::processesOfSession(pid_t(pid)), std::vector<pid_t>{});
}

}  // namespace
