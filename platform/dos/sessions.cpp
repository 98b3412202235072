// Player sessions: a command run by the command processor in a session and
// process group of its own, under a supervisor process of its own (see
// session_protocol.h), stopped as a whole and reported on its termination
// queue when it has ended as a whole.
//
// Quaverly never signals a player's group itself: only the supervisor,
// which is the shell's parent and keeps it unreaped while it signals the
// group, knows for certain that the group id is still the session's. Quaverly
// asks through the control socket, and its end of file (Quaverly gone,
// whatever way it ended, SIGKILL and a lost display included) makes the
// supervisor stop the session by itself.
//
// Each session has one waiter thread: it starts the supervisor, hands the
// start's result to DosStartSession, then blocks on the status pipe until the
// session has ended, reaps the supervisor and writes the end notice.
#include "platform/doscalls.h"
#include "platform/dos/kernel.h"
#include "platform/dos/supervisor_spawn.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace dos;

namespace {

// How long Quaverly waits for a supervisor to report a stopped session's
// end before it gives up on the supervisor: its own grace and some room.
constexpr auto SUPERVISOR_BOUND =
    std::chrono::milliseconds(supervisor::STOP_GRACE_MS) + std::chrono::milliseconds(1700);

struct Session {
    USHORT id = 0;
    HQUEUE termQueue = 0;      // 0: nobody is told of the end
    pid_t pid = 0;             // the shell: session leader and process group id
    pid_t supervisor = 0;
    int control = -1;          // kernelLock(): our end of the control socket; -1 once ended
    bool started = false;      // kernelLock(): the start has returned the id
    bool ended = false;        // kernelLock(): the whole session has ended and is reaped
};

// kernelLock(): every session started and not yet reaped.
std::map<USHORT, std::shared_ptr<Session>> g_sessions;
USHORT g_lastSessionId = 0;
// Signalled with kernelLock() when a session has ended.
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

// The control sockets of live sessions, for a fatal signal's handler: it asks
// every supervisor to stop its session at once, so the players end even
// while the dying process is still writing a core dump. Plain atomics, safe
// to read in a handler.
constexpr int LIVE_SLOTS = 64;
std::atomic<int> g_liveControls[LIVE_SLOTS];
constexpr int FATAL_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction g_previousActions[std::size(FATAL_SIGNALS)];

void onFatalSignal(int sig)
{
    for (auto& slot : g_liveControls)
        if (int fd = slot.load(); fd >= 0)
            sendCommand(fd, supervisor::STOP);
    // The signal ends the process whether a fault raised it or someone sent
    // it: the previous action (by default the process's end) takes it as
    // soon as this handler returns, for the signal is raised again now
    // while it is blocked here. A fault would otherwise end only when the
    // faulting instruction ran again, and a sent signal never would.
    for (size_t i = 0; i < std::size(FATAL_SIGNALS); ++i)
        if (FATAL_SIGNALS[i] == sig)
            sigaction(sig, &g_previousActions[i], nullptr);
    raise(sig);
}

void installCrashCleanup()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (auto& slot : g_liveControls)
            slot = -1;
        struct sigaction action {};
        action.sa_handler = onFatalSignal;
        sigemptyset(&action.sa_mask);
        for (size_t i = 0; i < std::size(FATAL_SIGNALS); ++i)
            sigaction(FATAL_SIGNALS[i], &action, &g_previousActions[i]);
    });
}

void rememberControl(int fd)
{
    for (auto& slot : g_liveControls) {
        int empty = -1;
        if (slot.compare_exchange_strong(empty, fd))
            return;
    }
}

void forgetControl(int fd)
{
    for (auto& slot : g_liveControls) {
        int expected = fd;
        if (slot.compare_exchange_strong(expected, -1))
            return;
    }
}

USHORT resultOf(int code, int status)
{
    if (code == CLD_EXITED)
        return USHORT(status);
    return USHORT(128 + status);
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

void reportStart(Launch& launch, APIRET result)
{
    {
        std::lock_guard lock(launch.mutex);
        launch.result = result;
        launch.reported = true;
    }
    launch.cv.notify_all();
}

void waitForExit(pid_t pid)
{
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

void waiterThread(std::shared_ptr<Session> session, std::shared_ptr<Launch> launch)
{
    SupervisorProcess supervisor;
    supervisor::Report report;
    if (!startSupervisor(launch->program, launch->command, supervisor)) {
        reportStart(*launch, ERROR_SMG_START_FAILED);
        return;
    }
    if (!readReport(supervisor.status, report) || report.kind != supervisor::STARTED) {
        // The shell could not be run: the supervisor has ended already.
        close(supervisor.control);
        close(supervisor.status);
        waitForExit(supervisor.pid);
        reportStart(*launch, ERROR_SMG_START_FAILED);
        return;
    }
    {
        std::lock_guard lock(kernelLock());
        session->pid = pid_t(report.value);
        session->supervisor = supervisor.pid;
        session->control = supervisor.control;
        rememberControl(supervisor.control);
    }
    reportStart(*launch, NO_ERROR);

    USHORT result;
    if (readReport(supervisor.status, report) && report.kind == supervisor::ENDED) {
        result = resultOf(report.value, report.detail);
    } else {
        // The supervisor was killed from outside before the session ended.
        // Its shell, if it still runs, is orphaned: end its group (the
        // best that can be done without its parent), and report a kill.
        kill(-session->pid, SIGKILL);
        result = USHORT(128 + SIGKILL);
    }
    close(supervisor.status);
    waitForExit(supervisor.pid);
    // The notice first: whoever sees the session ended (a stop returning)
    // finds its notice on the queue already.
    tellEnd(*session, result);
    std::lock_guard lock(kernelLock());
    forgetControl(session->control);
    close(session->control);
    session->control = -1;
    session->ended = true;
    g_sessions.erase(session->id);
    g_sessionChanged.notify_all();
}

// Asks a live session's supervisor to act (lock held); false for a session
// that has ended or whose start has not returned.
bool commandLocked(const Session& session, char command)
{
    if (!session.started || session.ended || session.control < 0)
        return false;
    // A supervisor that has just reported the end is gone: the command is
    // lost, and the end is seen a moment later all the same.
    sendCommand(session.control, command);
    return true;
}

// The live session of that id (lock held), or null.
std::shared_ptr<Session> findLocked(ULONG sessionId)
{
    auto it = sessionId <= 0xFFFF ? g_sessions.find(USHORT(sessionId)) : g_sessions.end();
    return it == g_sessions.end() ? nullptr : it->second;
}

// Waits (lock held) until every one of the sessions has ended; a session
// whose supervisor does not report within the bound has it killed, which
// ends the wait through its waiter.
void awaitEnds(std::unique_lock<std::mutex>& lock,
               const std::vector<std::shared_ptr<Session>>& sessions)
{
    auto allEnded = [&] {
        for (auto& session : sessions)
            if (!session->ended)
                return false;
        return true;
    };
    if (g_sessionChanged.wait_for(lock, SUPERVISOR_BOUND, allEnded))
        return;
    for (auto& session : sessions)
        if (!session->ended)
            kill(session->supervisor, SIGKILL);  // unreaped until ended: still ours
    g_sessionChanged.wait_for(lock, SUPERVISOR_BOUND, allEnded);
}

// DosPauseSession and DosResumeSession.
APIRET commandSession(ULONG sessionId, char command)
{
    std::lock_guard lock(kernelLock());
    std::shared_ptr<Session> session = findLocked(sessionId);
    if (!session || !commandLocked(*session, command))
        return ERROR_SMG_INVALID_SESSION_ID;
    return NO_ERROR;
}

}  // namespace

APIRET DosStartSession(const STARTDATA* start, ULONG* sessionId, PID* pid)
{
    if (endRequested())
        return ERROR_INTERRUPT;  // a thread being ended starts no player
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
    if (scope != STOP_SESSION_SPECIFIED)
        return ERROR_INVALID_PARAMETER;
    std::unique_lock lock(kernelLock());
    std::shared_ptr<Session> session = findLocked(sessionId);
    if (!session || !commandLocked(*session, supervisor::STOP))
        return ERROR_SMG_INVALID_SESSION_ID;
    awaitEnds(lock, {session});
    return NO_ERROR;
}

APIRET DosPauseSession(ULONG sessionId)
{
    return commandSession(sessionId, supervisor::PAUSE);
}

APIRET DosResumeSession(ULONG sessionId)
{
    return commandSession(sessionId, supervisor::RESUME);
}

void DosStopAllSessions()
{
    std::unique_lock lock(kernelLock());
    std::vector<std::shared_ptr<Session>> stopping;
    for (auto& [id, session] : g_sessions)
        if (commandLocked(*session, supervisor::STOP))  // a start not yet returned is skipped
            stopping.push_back(session);
    awaitEnds(lock, stopping);
}
