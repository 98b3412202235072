// Player sessions: a command run by the command processor as a child in a
// session and process group of its own, stopped as a whole group, and
// reported on its termination queue when it ends.
//
// Each session has one waiter thread. It forks the child itself, so the
// child's parent-death signal is tied to a thread that lives exactly as long
// as the child (a thread-bound signal would otherwise kill the player when
// the thread that started it ends). The waiter then blocks until the child
// ends, marks the session ended while the child is still an unreaped zombie
// (so its process group id cannot be reused while Stop may signal it), reaps
// it and writes the end notice.
#include "platform/doscalls.h"
#include "platform/dos/kernel.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <map>
#include <mutex>
#include <memory>
#include <string>
#include <string_view>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace dos;

namespace {

constexpr auto STOP_GRACE = std::chrono::milliseconds(300);
constexpr auto STOP_ALL_BOUND = std::chrono::seconds(2);

struct Session {
    USHORT id = 0;
    HQUEUE termQueue = 0;      // 0: nobody is told of the end
    pid_t pid = 0;             // the leader, also the process group id
    bool started = false;      // kernelLock(): the start has returned the id
    bool ended = false;        // kernelLock(): the leader has ended (maybe not reaped)
    bool stopRequested = false;  // kernelLock(): the group is killed again at the end
};

// kernelLock(): every session started and not yet reaped.
std::map<USHORT, std::shared_ptr<Session>> g_sessions;
USHORT g_lastSessionId = 0;
// Signalled with kernelLock() when a leader ends or a session is reaped.
std::condition_variable g_sessionChanged;

// The start's hand-over between DosStartSession and the waiter thread.
struct Launch {
    std::string program;
    std::string command;
    std::mutex mutex;
    std::condition_variable cv;
    bool reported = false;  // mutex
    APIRET result = NO_ERROR;  // mutex
};

// The command after "-c ", or null when the inputs are not in that form.
const char* commandOf(const char* inputs)
{
    if (!inputs || std::strncmp(inputs, "-c ", 3) != 0)
        return nullptr;
    return inputs + 3;
}

// The next free session id after the last one, never 0; 0 when all are taken.
USHORT allocateSessionIdLocked()
{
    USHORT id = g_lastSessionId;
    for (unsigned tries = 0; tries < 0xFFFF; ++tries) {
        if (++id == 0)
            id = 1;
        if (!g_sessions.contains(id)) {
            g_lastSessionId = id;
            return id;
        }
    }
    return 0;
}

int retryEintr(auto call)
{
    int rc;
    do
        rc = call();
    while (rc == -1 && errno == EINTR);
    return rc;
}

// In the forked child: only async-signal-safe calls from here to exec.
[[noreturn]] void runChild(const char* const argv[], int devNull, int errorPipe, pid_t parent)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(127);  // the parent died before the signal was armed
    setsid();
    for (int sig = 1; sig < NSIG; ++sig)
        if (sig != SIGKILL && sig != SIGSTOP)
            signal(sig, SIG_DFL);  // no ignored signal reaches the player
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    dup2(devNull, 0);
    dup2(devNull, 1);
    dup2(devNull, 2);
    // Nothing else of ours reaches the player, even a descriptor opened
    // elsewhere without close-on-exec.
    close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    execv(argv[0], const_cast<char* const*>(argv));
    int error = errno;
    ssize_t ignored = write(errorPipe, &error, sizeof error);
    (void)ignored;
    _exit(127);
}

// Last resort for a crash: the process groups of live players, killed from
// a fatal signal's handler so no player outlives a Quaverly that crashed.
// (A normal end, or a termination signal, stops them through
// DosStopAllSessions.) Slots are plain atomics, safe to read in a handler.
constexpr int LIVE_GROUP_SLOTS = 64;
std::atomic<pid_t> g_liveGroups[LIVE_GROUP_SLOTS];
constexpr int FATAL_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction g_previousActions[std::size(FATAL_SIGNALS)];

void onFatalSignal(int sig)
{
    for (auto& slot : g_liveGroups)
        if (pid_t group = slot.load(); group > 0)
            kill(-group, SIGKILL);
    // The previous handler, or the default action, takes the signal when
    // the faulting instruction runs again or abort() raises it again.
    for (size_t i = 0; i < std::size(FATAL_SIGNALS); ++i)
        if (FATAL_SIGNALS[i] == sig)
            sigaction(sig, &g_previousActions[i], nullptr);
}

void installCrashCleanup()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_handler = onFatalSignal;
        sigemptyset(&action.sa_mask);
        for (size_t i = 0; i < std::size(FATAL_SIGNALS); ++i)
            sigaction(FATAL_SIGNALS[i], &action, &g_previousActions[i]);
    });
}

void rememberLiveGroup(pid_t group)
{
    for (auto& slot : g_liveGroups) {
        pid_t empty = 0;
        if (slot.compare_exchange_strong(empty, group))
            return;
    }
}

void forgetLiveGroup(pid_t group)
{
    for (auto& slot : g_liveGroups) {
        pid_t expected = group;
        if (slot.compare_exchange_strong(expected, 0))
            return;
    }
}

// Forks and execs the child; returns its pid, or -1 when the start failed.
pid_t spawn(const Launch& launch)
{
    const char* argv[] = {launch.program.c_str(), "-c", launch.command.c_str(), nullptr};
    int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devNull >= 0 && devNull <= 2) {
        // dup2 onto itself would keep close-on-exec set; move it above 2.
        int moved = fcntl(devNull, F_DUPFD_CLOEXEC, 3);
        close(devNull);
        devNull = moved;
    }
    if (devNull < 0)
        return -1;
    int errorPipe[2];
    if (pipe2(errorPipe, O_CLOEXEC) != 0) {
        close(devNull);
        return -1;
    }
    // Block signals across the fork so no handler of ours runs in the child
    // before its dispositions are reset.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0)
        runChild(argv, devNull, errorPipe[1], parent);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    close(errorPipe[1]);
    close(devNull);
    if (pid < 0) {
        close(errorPipe[0]);
        return -1;
    }
    int execError = 0;
    ssize_t got = retryEintr([&] { return int(read(errorPipe[0], &execError, sizeof execError)); });
    close(errorPipe[0]);
    if (got > 0) {
        // exec failed: reap the child here; it never becomes a session.
        retryEintr([&] { return int(waitpid(pid, nullptr, 0)); });
        return -1;
    }
    return pid;
}

USHORT resultOf(const siginfo_t& info)
{
    if (info.si_code == CLD_EXITED)
        return USHORT(info.si_status);
    return USHORT(128 + info.si_status);
}

void tellEnd(const Session& session, USHORT result)
{
    if (!session.termQueue)
        return;
    void* data = nullptr;
    if (DosAllocMem(&data, sizeof(SESSIONENDNOTICE)) != NO_ERROR)
        return;
    auto* notice = static_cast<SESSIONENDNOTICE*>(data);
    notice->idSession = session.id;
    notice->usResult = result;
    if (DosWriteQueue(session.termQueue, 0, sizeof(SESSIONENDNOTICE), data, 0) != NO_ERROR)
        DosFreeMem(data);
}

void waiterThread(std::shared_ptr<Session> session, std::shared_ptr<Launch> launch)
{
    pid_t pid = spawn(*launch);
    {
        std::lock_guard lock(kernelLock());
        session->pid = pid > 0 ? pid : 0;
    }
    {
        std::lock_guard lock(launch->mutex);
        launch->result = pid > 0 ? NO_ERROR : ERROR_SMG_START_FAILED;
        launch->reported = true;
    }
    launch->cv.notify_all();
    if (pid <= 0)
        return;
    rememberLiveGroup(pid);

    // Wait for the end without reaping: the zombie keeps the group id ours.
    siginfo_t info{};
    while (waitid(P_PID, pid, &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    {
        std::lock_guard lock(kernelLock());
        session->ended = true;
        if (session->stopRequested)
            kill(-pid, SIGKILL);  // stray members of a stopped group
        forgetLiveGroup(pid);
        g_sessionChanged.notify_all();
    }
    retryEintr([&] { return int(waitpid(pid, nullptr, 0)); });
    {
        std::lock_guard lock(kernelLock());
        g_sessions.erase(session->id);
        g_sessionChanged.notify_all();
    }
    tellEnd(*session, resultOf(info));
}

// Sends SIGTERM to a live session's group and marks it stopped (lock held).
bool terminateLocked(Session& session)
{
    if (!session.started || session.ended)
        return false;
    session.stopRequested = true;
    kill(-session.pid, SIGTERM);
    return true;
}

void killIfLiveLocked(const Session& session)
{
    if (!session.ended)
        kill(-session.pid, SIGKILL);
}

}  // namespace

APIRET DosStartSession(const STARTDATA* start, ULONG* sessionId, PID* pid)
{
    checkpoint();
    const char* command = start ? commandOf(start->PgmInputs) : nullptr;
    if (!command || !start->PgmName || !*start->PgmName || !sessionId)
        return ERROR_INVALID_PARAMETER;
    installCrashCleanup();

    auto launch = std::make_shared<Launch>();
    launch->program = start->PgmName;
    launch->command = command;
    auto session = std::make_shared<Session>();
    session->termQueue = start->TermQ ? queueByName(start->TermQ) : 0;
    {
        std::lock_guard lock(kernelLock());
        session->id = allocateSessionIdLocked();
        if (session->id == 0)
            return ERROR_SMG_START_FAILED;
        g_sessions[session->id] = session;
    }
    try {
        std::thread(waiterThread, session, launch).detach();
    } catch (const std::system_error&) {
        launch->result = ERROR_SMG_START_FAILED;
        launch->reported = true;
    }
    APIRET result;
    {
        std::unique_lock lock(launch->mutex);
        launch->cv.wait(lock, [&] { return launch->reported; });
        result = launch->result;
    }
    std::lock_guard lock(kernelLock());
    if (result != NO_ERROR) {
        g_sessions.erase(session->id);
        return result;
    }
    session->started = true;
    *sessionId = session->id;
    if (pid)
        *pid = PID(session->pid);
    return NO_ERROR;
}

APIRET DosStopSession(ULONG scope, ULONG sessionId)
{
    checkpoint();
    if (scope != STOP_SESSION_SPECIFIED)
        return ERROR_INVALID_PARAMETER;
    std::unique_lock lock(kernelLock());
    auto it = sessionId <= 0xFFFF ? g_sessions.find(USHORT(sessionId)) : g_sessions.end();
    if (it == g_sessions.end())
        return ERROR_SMG_INVALID_SESSION_ID;
    std::shared_ptr<Session> session = it->second;
    if (!terminateLocked(*session))
        return ERROR_SMG_INVALID_SESSION_ID;
    // The waiter kills the group once more when the leader has ended; a
    // leader that outlasts the grace is killed with its group now.
    if (!g_sessionChanged.wait_for(lock, STOP_GRACE, [&] { return session->ended; }))
        killIfLiveLocked(*session);
    return NO_ERROR;
}

void DosStopAllSessions()
{
    std::unique_lock lock(kernelLock());
    const auto deadline = std::chrono::steady_clock::now() + STOP_ALL_BOUND;
    std::map<USHORT, std::shared_ptr<Session>> stopping;
    for (auto& [id, session] : g_sessions) {
        if (!session->started)
            continue;  // its start has not returned; nobody holds its id
        terminateLocked(*session);
        stopping[id] = session;
    }
    auto allEnded = [&] {
        for (auto& [id, session] : stopping)
            if (!session->ended)
                return false;
        return true;
    };
    if (!g_sessionChanged.wait_for(lock, STOP_GRACE, allEnded))
        for (auto& [id, session] : stopping)
            killIfLiveLocked(*session);
    auto allReaped = [&] {
        for (auto& [id, session] : stopping) {
            auto it = g_sessions.find(id);
            if (it != g_sessions.end() && it->second == session)
                return false;
        }
        return true;
    };
    g_sessionChanged.wait_until(lock, deadline, allReaped);
}
