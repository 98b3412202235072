// Player sessions: start, end notices, stopping whole process groups, and
// no child left behind. A fake player script records what it was given.
#include "support/recorded_args.h"
#include "support/session_processes.h"
#include "dos/dos_test_support.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace dostest;
namespace fs = std::filesystem;

namespace {

const char* const PLAYER_SCRIPT = R"(#!/bin/sh
# player.sh MODE TAG [ARG...]: records its arguments, descriptors and
# environment under TAG, then in mode "exit" exits with status ARG, and in
# mode "wait" starts a grandchild and waits until it is killed.
dir=$(dirname "$0")
mode=$1
tag=$2
for a in "$@"; do printf '%s\0' "$a"; done > "$dir/$tag.args"
fds=$(cd /proc/$$/fd && readlink 0 1 2 *)
printf '%s\n' "$fds" > "$dir/$tag.fds"
printf '%s' "${QUAVERLY_TEST_ENV-}" > "$dir/$tag.env"
case $mode in
exit)
    exit "$3" ;;
wait)
    sleep 1000 &
    printf '%s %s\n' "$$" "$!" > "$dir/$tag.tmp"
    mv "$dir/$tag.tmp" "$dir/$tag.ready"
    wait ;;
esac
)";

const char* const TERM_QUEUE = "/test/sessions/end.que";

// One shell word that hands the exact bytes on: 'text', each ' as '\''.
std::string shellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}


// True when the process no longer runs (gone, or a zombie nobody reaped yet).
bool processEnded(pid_t pid)
{
    std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    if (stat.empty())
        return true;
    auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

// True when this process has no child at all, running or unreaped.
bool noChildLeft()
{
    return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

// What an end notice said.
struct Ended {
    USHORT session;
    USHORT result;
    bool operator==(const Ended&) const = default;
    friend void PrintTo(const Ended& e, std::ostream* os)
    {
        *os << "{session " << e.session << ", result " << e.result << "}";
    }
};

Ended notice(ULONG id, USHORT result) { return {USHORT(id), result}; }

class Sessions : public testing::Test {
protected:
    HQUEUE queue = 0;
    fs::path dir;
    fs::path oldCwd;

    void SetUp() override
    {
        oldCwd = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "quaverly-dos-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        fs::current_path(dir);
        std::ofstream(dir / "player.sh") << PLAYER_SCRIPT;
        fs::permissions(dir / "player.sh", fs::perms::owner_all);
        if (DosCreateQueue(&queue, QUE_FIFO | QUE_CONVERT_ADDRESS, TERM_QUEUE) != NO_ERROR)
            queue = queueByName(TERM_QUEUE);
        ASSERT_NE(queue, 0u);
    }

    void TearDown() override
    {
        DosStopAllSessions();
        while (nextNotice(0ms)) {
        }
        fs::current_path(oldCwd);
        fs::remove_all(dir);
    }

    std::string player(const std::string& mode, const std::string& tag) const
    {
        return (dir / "player.sh").string() + " " + mode + " " + tag;
    }

    APIRET start(const std::string& command, ULONG* id, PID* pid = nullptr,
                 const char* program = "/bin/sh")
    {
        std::string inputs = "-c " + command;
        char objectBuffer[256] = {};
        STARTDATA sd{};
        sd.Length = 60;
        sd.Related = SSF_RELATED_CHILD;
        sd.FgBg = SSF_FGBG_BACK;
        sd.PgmTitle = "Quaverly: Playing...";
        sd.PgmName = program;
        sd.PgmInputs = inputs.c_str();
        sd.TermQ = TERM_QUEUE;
        sd.InheritOpt = SSF_INHERTOPT_PARENT;
        sd.PgmControl = SSF_CONTROL_MINIMIZE;
        sd.ObjectBuffer = objectBuffer;
        sd.ObjectBuffLen = sizeof objectBuffer;
        PID ignored = 0;
        return DosStartSession(&sd, id, pid ? pid : &ignored);
    }

    // The next end notice, waiting at most `bound` for it.
    std::optional<Ended> nextNotice(std::chrono::milliseconds bound = 10s)
    {
        std::optional<Ended> result;
        eventually(
            [&] {
                REQUESTDATA request;
                ULONG length;
                void* data;
                BYTE priority;
                if (DosReadQueue(queue, &request, &length, &data, 0, DCWW_NOWAIT, &priority, 0) !=
                    NO_ERROR)
                    return false;
                EXPECT_EQ(request.ulData, 0u);
                EXPECT_EQ(length, sizeof(SESSIONENDNOTICE));
                auto* n = static_cast<SESSIONENDNOTICE*>(data);
                result = Ended{n->idSession, n->usResult};
                DosFreeMem(data);
                return true;
            },
            bound);
        return result;
    }

    // The stand-in player (tests/support) in the given mode, logging to "log".
    std::string standIn(const std::string& mode) const
    {
        return shellQuoted(QUAVERLY_SOURCE_DIR "/tests/support/stand_in_player.sh") + " " +
               shellQuoted((dir / "log").string()) + " " + mode + " /music/track.mp3";
    }

    // The stand-in's pid and its child's, once it has started.
    std::pair<pid_t, pid_t> standInStarted()
    {
        EXPECT_TRUE(eventually([&] { return readFile(dir / "log").find("start ") != std::string::npos; }));
        std::istringstream log(readFile(dir / "log"));
        std::string word;
        pid_t player = 0, child = 0;
        log >> word >> player >> child;
        return {player, child};
    }

    bool standInCleanedUp() const { return readFile(dir / "log").find("cleaned ") != std::string::npos; }

    // The pids of a "wait" player and its grandchild, once it is ready.
    std::pair<pid_t, pid_t> waitReady(const std::string& tag)
    {
        fs::path ready = dir / (tag + ".ready");
        EXPECT_TRUE(eventually([&] { return fs::exists(ready); }));
        pid_t player = 0, grandchild = 0;
        std::istringstream(readFile(ready)) >> player >> grandchild;
        return {player, grandchild};
    }
};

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
        ASSERT_EQ(start(player("exit", tag) + " 0 " + shellQuoted(names[i]), &id), NO_ERROR);
        EXPECT_EQ(nextNotice(), notice(id, 0));
        const std::vector<std::string> expected = {"exit", tag, "0", names[i]};
        EXPECT_EQ(splitNul(readFile(dir / (tag + ".args"))), expected);
    }
    // Nothing in a name was run: only the player's own records are here.
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string file = entry.path().filename().string();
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
    EXPECT_EQ(nextNotice(), notice(first, 7));

    ASSERT_EQ(start(player("exit", "b") + " 0", &second), NO_ERROR);
    EXPECT_NE(second, first);
    EXPECT_EQ(nextNotice(), notice(second, 0));

    // Ended sessions cannot be stopped, and nothing is left to reap.
    EXPECT_EQ(DosStopSession(STOP_SESSION_SPECIFIED, first), ERROR_SMG_INVALID_SESSION_ID);
    EXPECT_EQ(DosStopSession(STOP_SESSION_SPECIFIED, second), ERROR_SMG_INVALID_SESSION_ID);
    EXPECT_EQ(DosStopSession(STOP_SESSION_SPECIFIED, 0), ERROR_SMG_INVALID_SESSION_ID);
    EXPECT_TRUE(noChildLeft());
    EXPECT_EQ(nextNotice(0ms), std::nullopt);
}

TEST_F(Sessions, PlayerGetsNullInputAndOutputAnErrorPipeTheEnvironmentAndNoOtherDescriptorOfOurs)
{
    setenv("QUAVERLY_TEST_ENV", "inherited", 1);
    int leak = open("leak.txt", O_CREAT | O_WRONLY, 0600);  // deliberately without close-on-exec
    ASSERT_GE(leak, 0);
    ULONG id = 0;
    ASSERT_EQ(start(player("exit", "f") + " 0", &id), NO_ERROR);
    EXPECT_EQ(nextNotice(), notice(id, 0));
    close(leak);
    unsetenv("QUAVERLY_TEST_ENV");

    std::istringstream fds(readFile(dir / "f.fds"));
    std::vector<std::string> links;
    for (std::string link; std::getline(fds, link);)
        links.push_back(link);
    ASSERT_GE(links.size(), 3u);
    for (int fd = 0; fd < 2; ++fd)
        EXPECT_EQ(links[fd], "/dev/null") << "fd " << fd;
    EXPECT_EQ(links[2].rfind("pipe:", 0), 0u) << links[2];
    for (const auto& link : links)
        EXPECT_EQ(link.find("leak.txt"), std::string::npos);
    EXPECT_EQ(readFile(dir / "f.env"), "inherited");
}

TEST_F(Sessions, StopEndsTheWholeProcessGroupAndIsReported)
{
    struct Case {
        const char* what;
        const char* prefix;
        USHORT result;
    };
    const Case cases[] = {
        {"ends on SIGTERM", "", 128 + SIGTERM},
        {"ignores SIGTERM", "trap '' TERM; ", 128 + SIGKILL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ULONG id = 0;
        PID pid = 0;
        ASSERT_EQ(start(c.prefix + player("wait", "w"), &id, &pid), NO_ERROR);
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
    EXPECT_TRUE(noChildLeft());
    for (auto [script, grandchild] : players)
        EXPECT_TRUE(eventually([&] { return processEnded(script) && processEnded(grandchild); }));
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
    EXPECT_EQ(nextNotice(), notice(next, 0));  // the first and only notice
    EXPECT_EQ(nextNotice(50ms), std::nullopt);
}

TEST_F(Sessions, InputsOtherThanOneShellCommandAreRefused)
{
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
    g_workerSession = id;
    return rc;
}

void sleepThenStart(ULONG)
{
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
        fs::remove(dir / "log");
        ULONG id = 0;
        PID pid = 0;
        ASSERT_EQ(start(standIn(c.mode), &id, &pid), NO_ERROR);
        auto [player, child] = standInStarted();
        EXPECT_EQ(proctest::processInfo(player).session, pid_t(pid));

        EXPECT_EQ(DosStopSession(STOP_SESSION_SPECIFIED, id), NO_ERROR);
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
    ASSERT_EQ(start("setsid sh -c 'echo $$ > " + pidFile + "; exec sleep 1000' & " +
                        standIn("ends"),
                    &id, &pid),
              NO_ERROR);
    standInStarted();
    ASSERT_TRUE(eventually([&] { return !readFile(pidFile).empty(); }));
    const pid_t escaped = pid_t(std::stol(readFile(pidFile)));
    EXPECT_NE(proctest::processInfo(escaped).session, pid_t(pid));
    EXPECT_EQ(DosStopSession(STOP_SESSION_SPECIFIED, id), NO_ERROR);
    EXPECT_FALSE(proctest::runs(escaped));
    EXPECT_EQ(proctest::processesOfSession(pid_t(pid)), std::vector<pid_t>{});
}

}  // namespace
