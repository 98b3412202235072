// The session supervisor under faults: killed or stopped from outside while
// players of every kind run (a daemonising one included), the player's
// standard error coming back with the end notice, the thread-end contract
// inside session calls, and the fallbacks for older kernels.
#include "dos/session_fixture.h"
#include "platform/dos/child_exec.h"
#include "platform/dos/child_list.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <set>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>

using namespace sessiontest;

namespace {

using Clock = std::chrono::steady_clock;

// Every pid the stand-in player noted in its log ("start", "daemon" lines).
std::vector<pid_t> loggedPids(const std::string& log)
{
    std::vector<pid_t> pids;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind != "start" && kind != "daemon")
            continue;
        for (long pid; words >> pid;)
            pids.push_back(pid_t(pid));
    }
    return pids;
}

std::string repeated(const std::string& text, size_t times)
{
    std::string all;
    for (size_t i = 0; i < times; ++i)
        all += text;
    return all;
}

pid_t parentOf(pid_t pid) { return proctest::processInfo(pid).ppid; }

// A process as it was when it was seen: its number, and its start time so
// that another process that took the number later (pid numbers wrap
// quickly where many tests start processes) is not taken for it.
struct Seen {
    pid_t pid;
    std::string started;
};

std::string startTimeOf(pid_t pid)
{
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t paren = stat.rfind(')');
    if (paren == std::string::npos)
        return "";
    std::istringstream fields(stat.substr(paren + 2));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i) {
    }
    return field;  // field 22, the start time
}

std::vector<Seen> seenNow(const std::vector<pid_t>& pids)
{
    std::vector<Seen> seen;
    for (pid_t pid : pids)
        seen.push_back({pid, startTimeOf(pid)});
    return seen;
}

// Whether that very process still runs (a zombie has ended).
bool stillRuns(const Seen& process)
{
    return proctest::runs(process.pid) && startTimeOf(process.pid) == process.started;
}

bool noneRuns(const std::vector<Seen>& processes)
{
    return std::none_of(processes.begin(), processes.end(), stillRuns);
}

class SupervisorFaults : public Sessions {
protected:
    // Starts the stand-in in the given mode and returns every process of
    // the session once the player runs: the shell, the player and its
    // child, and a daemon with its child where the player leaves one.
    std::vector<pid_t> startStandIn(const std::string& mode, ULONG* id, PID* shell)
    {
        fs::remove(dir / "log");
        EXPECT_EQ(start(standIn(mode), id, shell), NO_ERROR);
        standInStarted();
        std::vector<pid_t> pids = loggedPids(readFile(dir / "log"));
        pids.push_back(pid_t(*shell));
        return pids;
    }
};

enum class Fault { KILL_SUPERVISOR, KILL_GUARD, STOP_SUPERVISOR_THEN_STOP };

const char* faultName(Fault fault)
{
    switch (fault) {
    case Fault::KILL_SUPERVISOR: return "SIGKILL to the supervisor";
    case Fault::KILL_GUARD: return "SIGKILL to its guard";
    case Fault::STOP_SUPERVISOR_THEN_STOP: return "SIGSTOP to the supervisor, then Stop";
    }
    return "";
}

// However the supervisor's processes end, and whatever the player does on
// SIGTERM, nothing of the session runs a second after, and the end is on
// the queue.
TEST_F(SupervisorFaults, NothingOfTheSessionOutlivesItsSupervisor)
{
    for (Fault fault : {Fault::KILL_SUPERVISOR, Fault::KILL_GUARD, Fault::STOP_SUPERVISOR_THEN_STOP}) {
        for (const char* mode : {"ends", "ignores", "daemonises"}) {
            SCOPED_TRACE(std::string(faultName(fault)) + ", player " + mode);
            ULONG id = 0;
            PID shell = 0;
            std::vector<pid_t> session = startStandIn(mode, &id, &shell);
            ASSERT_GE(session.size(), 3u);
            if (std::string(mode) == "daemonises") {
                ASSERT_EQ(session.size(), 5u);
                EXPECT_NE(proctest::processInfo(session[0]).session, pid_t(shell))
                    << "the daemon did not leave the session";
            }
            const pid_t supervisor = parentOf(pid_t(shell));
            const pid_t guard = parentOf(supervisor);
            session.push_back(supervisor);
            const std::vector<Seen> processes = seenNow(session);

            Clock::time_point ended;
            switch (fault) {
            case Fault::KILL_SUPERVISOR:
                kill(supervisor, SIGKILL);
                ended = Clock::now();
                break;
            case Fault::KILL_GUARD:
                ASSERT_EQ(parentOf(guard), getpid());  // ours, so the number is its own
                kill(guard, SIGKILL);
                ended = Clock::now();
                break;
            case Fault::STOP_SUPERVISOR_THEN_STOP:
                kill(supervisor, SIGSTOP);
                ASSERT_TRUE(eventually([&] { return proctest::processInfo(supervisor).state == 'T'; }));
                EXPECT_EQ(DosStopSession(STOP_SESSION_SPECIFIED, id), NO_ERROR);
                ended = Clock::now();
                break;
            }
            const std::optional<Ended> end = nextNotice();
            ASSERT_TRUE(end.has_value()) << "the end was not reported";
            EXPECT_EQ(end->session, USHORT(id));
            if (fault != Fault::KILL_GUARD) {
                EXPECT_EQ(end->result, 128 + SIGKILL);
            } else {
                EXPECT_GT(end->result, 128);  // ended by a signal, as the stop gave it
            }

            bool gone = false;
            while (!gone && Clock::now() - ended < 1s) {
                gone = noneRuns(processes);
                if (!gone)
                    std::this_thread::sleep_for(5ms);
            }
            EXPECT_TRUE(gone) << "something of the session outlived its supervisor by 1 s";
            for (const Seen& process : processes) {
                EXPECT_FALSE(stillRuns(process)) << process.pid;
                if (stillRuns(process))
                    kill(process.pid, SIGKILL);
            }
            EXPECT_EQ(DosStopSession(STOP_SESSION_SPECIFIED, id), ERROR_SMG_INVALID_SESSION_ID);
        }
    }
}

// The end notice carries the last 4 KiB of the player's standard error,
// which is drained as it comes, so a player that writes much never waits.
TEST_F(SupervisorFaults, TheEndNoticeCarriesTheEndOfThePlayersStandardError)
{
    // 200 numbered lines of 40 bytes: 8,000 bytes before the last line.
    const std::string noise =
        "i=100; while [ $i -lt 300 ]; do echo \"noise line $i: xxxxxxxxxxxxxxxxxxxxx\"; "
        "i=$((i+1)); done >&2; ";
    std::string expectedNoise;
    for (int i = 100; i < 300; ++i)
        expectedNoise += "noise line " + std::to_string(i) + ": xxxxxxxxxxxxxxxxxxxxx\n";
    const std::string last = "mpg123: cannot decode /music/track.mp3\n";
    const std::string longTail = (expectedNoise + last).substr(expectedNoise.size() + last.size() - 4096);

    struct Case {
        const char* what;
        std::string command;
        USHORT result;
        std::string tail;
        std::string lastLine;
    };
    const Case cases[] = {
        {"writes nothing", "exit 0", 0, "", ""},
        {"one line, no line end", "printf 'bad header' >&2; exit 1", 1, "bad header", "bad header"},
        {"blank lines after the reason", "printf 'first\\nthe reason\\n\\n  \\n' >&2; exit 2", 2,
         "first\nthe reason\n\n  \n", "the reason"},
        {"far more than 4 KiB, then a last line", noise + "echo '" + last.substr(0, last.size() - 1) +
                                                      "' >&2; exit 3",
         3, longTail, last.substr(0, last.size() - 1)},
        {"megabytes, then a last line",
         "yes noise | head -c 6000000 >&2; echo done-line >&2; exit 4", 4,
         repeated("noise\n", (4096 - 10) / 6) + "done-line\n", "done-line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ULONG id = 0;
        ASSERT_EQ(start(c.command, &id), NO_ERROR);
        EXPECT_EQ(nextNotice(), notice(id, c.result));
        EXPECT_EQ(lastErrorTail.size(), c.tail.size());
        EXPECT_EQ(lastErrorTail, c.tail);
        EXPECT_EQ(lastNonEmptyLine(lastErrorTail), c.lastLine);
    }
}

TEST(SessionErrorTail, ReadsTheBytesAfterTheNoticeAndItsLastLine)
{
    struct {
        SESSIONENDNOTICE notice{7, 1};
        char tail[12] = {'o', 'n', 'e', '\r', '\n', 't', 'w', 'o', '\r', '\n', '\n', ' '};
    } element;
    EXPECT_EQ(sessionErrorTail(&element, sizeof element), std::string_view(element.tail, 12));
    EXPECT_EQ(sessionErrorTail(&element, sizeof(SESSIONENDNOTICE)), "");
    EXPECT_EQ(sessionErrorTail(&element, 2), "");  // shorter than a notice: none
    EXPECT_EQ(sessionErrorTail(nullptr, 100), "");

    const std::pair<std::string_view, std::string_view> lines[] = {
        {"", ""},        {"\n\n \t\n", ""},      {"one", "one"},
        {"one\n", "one"}, {"one\ntwo", "two"},   {"one\r\ntwo\r\n\r\n", "two"},
        {"  indented  \n", "  indented"},        {std::string_view("a\0b\n", 4), std::string_view("a\0b", 3)},
    };
    for (auto [text, last] : lines)
        EXPECT_EQ(lastNonEmptyLine(text), last) << text;
}

// A thread ended while a session call waits for a supervisor leaves the
// call at once (the bound only guards against a hang), and the session is
// still stopped in the end.
std::atomic<ULONG> g_stoppedSession;
std::atomic<bool> g_stopping;
std::atomic<APIRET> g_stopResult;

void stopSession(ULONG)
{
    g_stopping = true;
    g_stopResult = DosStopSession(STOP_SESSION_SPECIFIED, g_stoppedSession);
}

TEST_F(SupervisorFaults, EndedThreadLeavesASessionStopAtOnce)
{
    struct Case {
        const char* what;
        const char* mode;
        bool stopSupervisor;
    };
    for (const Case& c : {Case{"player ignores SIGTERM", "ignores", false},
                          Case{"supervisor stopped", "ends", true}}) {
        SCOPED_TRACE(c.what);
        ULONG id = 0;
        PID shell = 0;
        const std::vector<Seen> session = seenNow(startStandIn(c.mode, &id, &shell));
        const pid_t supervisor = parentOf(pid_t(shell));
        if (c.stopSupervisor) {
            kill(supervisor, SIGSTOP);
            ASSERT_TRUE(eventually([&] { return proctest::processInfo(supervisor).state == 'T'; }));
        }
        g_stoppedSession = id;
        g_stopping = false;
        g_stopResult = NO_ERROR;
        TID tid;
        ASSERT_EQ(DosCreateThread(&tid, stopSession, 0, 0, 0x8000), NO_ERROR);
        ASSERT_TRUE(eventually([] { return g_stopping.load(); }));
        std::this_thread::sleep_for(20ms);  // most likely waiting by now; either way must hold

        const auto asked = Clock::now();
        EXPECT_EQ(DosKillThread(tid), NO_ERROR);
        EXPECT_LT(Clock::now() - asked, 5s) << "the end waited for the stop";
        EXPECT_EQ(g_stopResult, ERROR_INTERRUPT);

        // The session ends all the same (a stopped supervisor by force).
        if (c.stopSupervisor) {
            EXPECT_EQ(DosStopSession(STOP_SESSION_SPECIFIED, id), NO_ERROR);
        }
        EXPECT_TRUE(nextNotice().has_value());
        EXPECT_TRUE(eventually([&] { return noneRuns(session); }));
    }
}

// A supervisor that answers neither the stop nor, ended by force, its
// guard's end (both held where no signal moves them, as a debugger holds a
// process) is no stopped session: the stop says so instead of NO_ERROR.
// Once they are let go, the session ends as usual.
TEST_F(SupervisorFaults, AStopThatCannotEndTheSupervisorSaysSo)
{
    ULONG id = 0;
    PID shell = 0;
    const std::vector<Seen> session = seenNow(startStandIn("ends", &id, &shell));
    const pid_t supervisor = parentOf(pid_t(shell));
    const pid_t guard = parentOf(supervisor);
    for (pid_t held : {guard, supervisor}) {
        ASSERT_EQ(ptrace(PTRACE_SEIZE, held, nullptr, nullptr), 0) << "ptrace: " << std::strerror(errno);
        ASSERT_EQ(ptrace(PTRACE_INTERRUPT, held, nullptr, nullptr), 0);
        int status = 0;
        ASSERT_EQ(waitpid(held, &status, __WALL), held);
        ASSERT_TRUE(WIFSTOPPED(status));
    }

    EXPECT_EQ(DosStopSession(STOP_SESSION_SPECIFIED, id), ERROR_SMG_SESSION_NOT_ENDED);

    for (pid_t held : {supervisor, guard})
        EXPECT_EQ(ptrace(PTRACE_DETACH, held, nullptr, nullptr), 0);
    EXPECT_TRUE(nextNotice().has_value()) << "the session never ended once let go";
    EXPECT_TRUE(eventually([&] { return noneRuns(session); }));
}

// The kernel's list of children and the scan of every process's parent
// find the same processes: running, stopped, ended and unreaped, and one
// that left for a session of its own.
TEST(ChildList, TheProcScanFindsWhatTheKernelListsFinds)
{
    std::set<pid_t> started;
    for (int i = 0; i < 4; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            if (i == 1)
                _exit(0);  // stays a zombie until reaped below
            if (i == 2)
                setsid();
            pause();
            _exit(0);
        }
        ASSERT_GT(pid, 0);
        started.insert(pid);
    }
    std::vector<pid_t> listed;
    ASSERT_TRUE(dos::childrenFromKernelList(listed)) << "this kernel keeps no list to compare with";
    const std::vector<pid_t> scanned = dos::childrenByParentScan();
    for (pid_t pid : started) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    // The test program may have children of its own (a session's guard):
    // compare the ones started here.
    auto ours = [&](const std::vector<pid_t>& pids) {
        std::set<pid_t> found;
        for (pid_t pid : pids)
            if (started.contains(pid))
                found.insert(pid);
        return found;
    };
    EXPECT_EQ(ours(listed), started);
    EXPECT_EQ(ours(scanned), started);
}

// Runs the helper (tests/dos/session_helper.cpp) as `program` and returns
// its "name value" lines.
std::map<std::string, std::string> runHelper(const std::string& program,
                                             const std::vector<std::string>& args)
{
    std::string command = shellQuoted(program);
    for (const std::string& arg : args)
        command += " " + shellQuoted(arg);
    std::map<std::string, std::string> seen;
    FILE* out = popen(command.c_str(), "r");
    if (!out)
        return seen;
    char line[512];
    while (std::fgets(line, sizeof line, out)) {
        std::istringstream words(line);
        std::string name, value;
        if (words >> name >> value)
            seen[name] = value;
    }
    seen["exit"] = std::to_string(pclose(out));
    return seen;
}

// A copy of the helper in a directory of its own, where it looks for the
// supervisor program first.
std::string helperCopyIn(const fs::path& bin)
{
    fs::create_directories(bin);
    fs::copy_file(SESSION_HELPER, bin / "session_helper");
    return (bin / "session_helper").string();
}

using Scenes = Sessions;

// A supervisor that never reports: the thread waiting for the start is
// ended at once, and the supervisor with it.
TEST_F(Scenes, EndedThreadLeavesASessionStartAtOnce)
{
    const std::string helper = helperCopyIn(dir / "bin");
    const std::string ready = (dir / "supervisor-runs").string();
    std::ofstream(dir / "bin" / "quaverly-supervisor")
        << "#!/bin/sh\necho $$ > " << shellQuoted(ready) << "\nexec sleep 1000\n";
    fs::permissions(dir / "bin" / "quaverly-supervisor", fs::perms::owner_all);

    auto seen = runHelper(helper, {"blocked-start", ready});
    EXPECT_EQ(seen["exit"], "0");
    EXPECT_EQ(seen["start-rc"], std::to_string(ERROR_INTERRUPT));
    EXPECT_EQ(seen["children-left"], "0");
    ASSERT_FALSE(readFile(ready).empty()) << "the stand-in supervisor never ran";
    const pid_t supervisor = pid_t(std::stol(readFile(ready)));
    EXPECT_FALSE(proctest::runs(supervisor));
}

// A supervisor program deleted while Quaverly runs (an update, say): the
// next start fails as the exec fails, and nothing is left.
TEST_F(Scenes, ASupervisorProgramGoneIsAFailedStart)
{
    const std::string helper = helperCopyIn(dir / "bin");
    fs::copy_file(BUILT_SUPERVISOR, dir / "bin" / "quaverly-supervisor");
    auto seen = runHelper(helper, {"missing-supervisor"});
    EXPECT_EQ(seen["exit"], "0");
    EXPECT_EQ(seen["first-rc"], "0");
    EXPECT_EQ(seen["second-rc"], std::to_string(ERROR_SMG_START_FAILED));
    EXPECT_EQ(seen["children-left"], "0");
    EXPECT_FALSE(fs::exists(dir / "bin" / "quaverly-supervisor"));
}

// A step before the exec that fails in the forked child is a failed start,
// not a started supervisor.
TEST_F(Scenes, AFailureBeforeTheExecIsAFailedStart)
{
    auto seen = runHelper(SESSION_HELPER, {"few-descriptors"});
    EXPECT_EQ(seen["exit"], "0");
    EXPECT_EQ(seen["started"], "0");
}

// A program that returns from main while its threads block (in a sleep,
// a queue read, a session stop that waits out a player's grace) ends: each
// thread is ended and joined before the static objects go, so nothing
// races their destruction (which ThreadSanitizer would report as a
// failure), and the session is still stopped by its supervisor.
TEST_F(Scenes, AProgramEndsWhileItsThreadsBlock)
{
    const std::string log = (dir / "log").string();
    auto seen = runHelper(SESSION_HELPER, {"exit-with-threads",
                                           QUAVERLY_SOURCE_DIR "/tests/support/stand_in_player.sh",
                                           log});
    EXPECT_EQ(seen["returning"], "1");
    EXPECT_EQ(seen["exit"], "0");
    std::vector<Seen> session;
    for (pid_t pid : loggedPids(readFile(log)))
        session.push_back({pid, seen["seen-" + std::to_string(pid)]});
    ASSERT_EQ(session.size(), 2u);
    EXPECT_TRUE(eventually([&] { return noneRuns(session); }));
}

// Where close_range is missing (ENOSYS, before Linux 5.9) or does not know
// the close-on-exec flag (EINVAL, 5.9 and 5.10), no descriptor of ours
// reaches the player either.
TEST_F(Scenes, WithoutCloseRangeNoDescriptorOfOursReachesThePlayer)
{
    for (int error : {ENOSYS, EINVAL}) {
        SCOPED_TRACE(strerrorname_np(error));
        const fs::path links = dir / "links";
        const std::string command = "cd /proc/$$/fd && readlink * > " + shellQuoted(links.string()) + "; exit 0";
        auto seen = runHelper(SESSION_HELPER, {"no-close-range", std::to_string(error),
                                               (dir / "leak.txt").string(), command});
        EXPECT_EQ(seen["exit"], "0") << "the system call filter could not be set";
        EXPECT_EQ(seen["rc"], "0");
        EXPECT_EQ(seen["result"], "0");
        // Standard input on /dev/null, output on the list, error on the
        // supervisor's pipe, and nothing else.
        const std::string seenLinks = readFile(links);
        EXPECT_EQ(std::count(seenLinks.begin(), seenLinks.end(), '\n'), 3) << seenLinks;
        EXPECT_EQ(seenLinks.find("leak.txt"), std::string::npos) << seenLinks;
        fs::remove(links);
    }
}

}  // namespace
