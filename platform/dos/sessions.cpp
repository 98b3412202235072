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
// supervisor stop the session by itself. The only process Quaverly signals
// is the supervisor's guard, its own child, through a pidfd.
//
// One monitor thread watches every session: it reads each supervisor's
// reports, hands the start's result to DosStartSession, puts the end notice
// on the queue and wakes whoever waits for the end as soon as the supervisor
// reports that the session has ended as a whole, and reaps the supervisor's
// guard (through its pidfd) once it has exited too. All waits of the callers
// are the kernel's one wait, so DosKillThread ends them at once; the
// monitor itself is ended and joined at exit.
#include "platform/doscalls.h"
#include "platform/dos/kernel.h"
#include "platform/dos/supervisor_spawn.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <string>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace dos;

namespace {

// How long Quaverly waits for a supervisor to report a stopped session's
// end before it tells the supervisor's guard to end it by force: its own
// grace and some room.
constexpr auto SUPERVISOR_BOUND =
    std::chrono::milliseconds(supervisor::STOP_GRACE_MS) + std::chrono::milliseconds(1700);

enum class Phase {
    STARTING,  // the supervisor has not reported the shell's start
    RUNNING,   // the shell has started; the session has not ended as a whole
    FAILED,    // the start failed; the supervisor is reaped
    ENDED,     // the session has ended as a whole; its notice is out
};

struct Session {
    USHORT id = 0;
    HQUEUE termQueue = 0;      // 0: nobody is told of the end
    SupervisorProcess supervisor;  // kernelLock(): pidfd and control are -1 once closed
    pid_t pid = 0;             // kernelLock(): the shell, session leader and group id
    Phase phase = Phase::STARTING;  // kernelLock()
    bool started = false;      // kernelLock(): the start has returned the id
    bool abandoned = false;    // kernelLock(): its start was cut short; no notice
    bool reaped = false;       // kernelLock(): the guard is reaped; nothing of it is left
    // The monitor's own: the status stream read so far and what it said.
    std::string received;
    bool statusOpen = true;
    bool endReported = false;
    supervisor::Report end;
    std::string errorTail;
};

// The state below is never destroyed, so a thread on its way out at exit
// finds it intact.
// kernelLock(): every session started and not yet reaped.
std::map<USHORT, std::shared_ptr<Session>>& g_sessions =
    *new std::map<USHORT, std::shared_ptr<Session>>;
USHORT g_lastSessionId = 0;  // kernelLock()

struct Monitor {
    std::thread thread;  // kernelLock() to start it; joined at exit
    int wake = -1;       // an eventfd that rouses it from its poll
    bool quit = false;   // kernelLock()
};
Monitor& g_monitor = *new Monitor;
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

// Puts the end notice, with the end of the player's standard error after
// it, on the session's queue (lock not held).
void tellEnd(const Session& session, USHORT result)
{
    if (!session.termQueue)
        return;
    const ULONG length = ULONG(sizeof(SESSIONENDNOTICE) + session.errorTail.size());
    void* data = nullptr;
    if (DosAllocMem(&data, length) != NO_ERROR)
        return;
    auto* notice = static_cast<SESSIONENDNOTICE*>(data);
    notice->idSession = session.id;
    notice->usResult = result;
    std::memcpy(static_cast<char*>(data) + sizeof(SESSIONENDNOTICE), session.errorTail.data(),
                session.errorTail.size());
    if (DosWriteQueue(session.termQueue, 0, length, data, 0) != NO_ERROR)
        DosFreeMem(data);
}

// Takes the whole reports off what was read (lock held).
void takeReportsLocked(Session& session)
{
    using namespace supervisor;
    for (;;) {
        Report report;
        if (session.received.size() < sizeof report)
            return;
        std::memcpy(&report, session.received.data(), sizeof report);
        size_t used = sizeof report;
        if (report.kind == TAIL) {
            const size_t size = size_t(std::clamp(report.value, 0, ERROR_TAIL_BYTES));
            if (session.received.size() < used + size)
                return;  // the rest is still on its way
            session.errorTail.assign(session.received, used, size);
            used += size;
        } else if (report.kind == STARTED && session.phase == Phase::STARTING) {
            session.pid = pid_t(report.value);
            session.phase = Phase::RUNNING;
            wakeAll();
        } else if (report.kind == ENDED && !session.endReported) {
            session.endReported = true;
            session.end = report;
        }
        session.received.erase(0, used);
    }
}

// Reads what the supervisor has written (lock held; the descriptor does not
// block); at end of file both of its processes have ended.
void readStatusLocked(Session& session)
{
    char chunk[8192];
    for (;;) {
        const ssize_t got = read(session.supervisor.status, chunk, sizeof chunk);
        if (got > 0) {
            session.received.append(chunk, size_t(got));
            takeReportsLocked(session);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        close(session.supervisor.status);
        session.supervisor.status = -1;
        session.statusOpen = false;
        return;
    }
}

// Once the supervisor has reported the session's end, or its guard has
// ended without a report (lock held on entry and on return; released while
// the notice is written): the notice, and the session is over. The
// supervisor and its guard may still be on their way out; nothing else of
// the session runs.
void endLocked(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Session>& session)
{
    forgetControl(session->supervisor.control);
    close(session->supervisor.control);
    session->supervisor.control = -1;
    // A session whose supervisor and guard were both killed ends as killed;
    // what it left is no longer ours to reach.
    const USHORT result = session->endReported
                              ? resultOf(session->end.value, session->end.detail)
                              : USHORT(128 + SIGKILL);
    // The notice first: whoever sees the session ended (a stop returning)
    // finds its notice on the queue already.
    if (!session->abandoned) {
        lock.unlock();
        tellEnd(*session, result);
        lock.lock();
    }
    session->phase = Phase::ENDED;
    wakeAll();
}

// Once the supervisor's guard has been reaped (lock held on entry and on
// return): the start's failure, or the session's end if it was not told yet.
void finishLocked(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Session>& session)
{
    close(session->supervisor.pidfd);
    session->supervisor.pidfd = -1;
    if (session->phase == Phase::STARTING) {
        forgetControl(session->supervisor.control);
        close(session->supervisor.control);
        session->supervisor.control = -1;
        session->phase = Phase::FAILED;
    } else if (session->phase == Phase::RUNNING) {
        endLocked(lock, session);
    }
    session->reaped = true;
    g_sessions.erase(session->id);
    wakeAll();
}

void monitorLoop()
{
    std::unique_lock lock(kernelLock());
    std::vector<pollfd> fds;
    std::vector<std::shared_ptr<Session>> watched;
    while (!g_monitor.quit) {
        fds.assign(1, pollfd{g_monitor.wake, POLLIN, 0});
        watched.assign(1, nullptr);
        for (auto& [id, session] : g_sessions) {
            if (session->supervisor.pidfd < 0)
                continue;  // its supervisor is not started yet
            // The reports until their end of file, then the guard's end.
            fds.push_back({session->statusOpen ? session->supervisor.status
                                               : session->supervisor.pidfd,
                           POLLIN, 0});
            watched.push_back(session);
        }
        lock.unlock();
        while (poll(fds.data(), nfds_t(fds.size()), -1) < 0 && errno == EINTR) {
        }
        eventfd_t ignored;
        eventfd_read(g_monitor.wake, &ignored);
        lock.lock();
        for (size_t i = 1; i < fds.size(); ++i) {
            if (!fds[i].revents)
                continue;
            const std::shared_ptr<Session>& session = watched[i];
            if (!session->statusOpen) {
                if (pidfdReap(session->supervisor.pidfd))
                    finishLocked(lock, session);
                continue;
            }
            readStatusLocked(*session);
            if (session->endReported && session->phase == Phase::RUNNING)
                endLocked(lock, session);
            if (session->statusOpen)
                continue;
            // The guard holds the status pipe until it exits: at its end
            // of file the guard is on its way out, so this wait is short.
            // Only the monitor closes the pidfd.
            const int pidfd = session->supervisor.pidfd;
            lock.unlock();
            const bool reaped = pidfdReap(pidfd, nullptr, true);
            lock.lock();
            if (reaped)
                finishLocked(lock, session);
        }
    }
}

// Rouses the monitor to look at the sessions again.
void rouseMonitor()
{
    eventfd_write(g_monitor.wake, 1);
}

// At exit the monitor ends and is joined. Sessions still running are left
// to their supervisors, which stop them as Quaverly's end closes the
// control sockets.
void endMonitorAtExit()
{
    endThreadsForExit();  // first, so no thread waits for the monitor any more
    std::thread monitor;
    {
        std::lock_guard lock(kernelLock());
        g_monitor.quit = true;
        monitor = std::move(g_monitor.thread);
    }
    rouseMonitor();
    if (monitor.joinable())
        monitor.join();
}

// Starts the monitor once (lock held); false when it cannot run.
bool monitorRunningLocked()
{
    if (g_monitor.quit)
        return false;
    if (g_monitor.thread.joinable())
        return true;
    if (g_monitor.wake < 0)
        g_monitor.wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (g_monitor.wake < 0)
        return false;
    try {
        g_monitor.thread = std::thread(monitorLoop);
    } catch (const std::system_error&) {
        return false;
    }
    std::atexit(endMonitorAtExit);
    return true;
}

// Asks a live session's supervisor to act (lock held); false for a session
// that has ended or whose start has not returned.
bool commandLocked(const Session& session, char command)
{
    if (!session.started || session.phase != Phase::RUNNING || session.supervisor.control < 0)
        return false;
    // A supervisor that has just reported the end is gone: the command is
    // lost, and the end is seen a moment later all the same.
    sendCommand(session.supervisor.control, command);
    return true;
}

// The live session of that id (lock held), or null.
std::shared_ptr<Session> findLocked(ULONG sessionId)
{
    auto it = sessionId <= 0xFFFF ? g_sessions.find(USHORT(sessionId)) : g_sessions.end();
    return it == g_sessions.end() ? nullptr : it->second;
}

// Ends a session by force through its guard (lock held): the guard kills
// the supervisor at once and stops what it leaves. SIGCONT first, so a
// stopped guard can act.
void forceEndLocked(const Session& session)
{
    if (session.supervisor.pidfd < 0)
        return;
    pidfdSignal(session.supervisor.pidfd, SIGCONT);
    pidfdSignal(session.supervisor.pidfd, SIGTERM);
}

// What a wait for sessions waits for: the session's end (its player and
// everything it started are gone), or also its supervisor's last exit.
enum class Until { Ended, Reaped };

// Waits (lock held) until every one of the sessions is over; a session
// whose supervisor does not report within the bound is ended through its
// guard. ERROR_INTERRUPT when the calling thread is being ended;
// ERROR_SMG_SESSION_NOT_ENDED when a session is still not over a second
// bound after its guard was told to end.
APIRET awaitEnds(std::unique_lock<std::mutex>& lock,
                 const std::vector<std::shared_ptr<Session>>& sessions, Until until)
{
    auto over = [until](const Session& session) {
        if (until == Until::Reaped)
            return session.reaped;
        return session.phase == Phase::ENDED || session.phase == Phase::FAILED;
    };
    auto allEnded = [&] {
        for (auto& session : sessions)
            if (!over(*session))
                return false;
        return true;
    };
    auto bound = [] { return std::chrono::steady_clock::now() + SUPERVISOR_BOUND; };
    if (waitUntil(lock, allEnded, bound(), Serve::Nothing))
        return NO_ERROR;
    if (endRequestedLocked())
        return ERROR_INTERRUPT;
    for (auto& session : sessions)
        if (!over(*session))
            forceEndLocked(*session);
    if (waitUntil(lock, allEnded, bound(), Serve::Nothing))
        return NO_ERROR;
    return endRequestedLocked() ? ERROR_INTERRUPT : ERROR_SMG_SESSION_NOT_ENDED;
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

namespace {

APIRET startSession(const STARTDATA* start, ULONG* sessionId, PID* pid, const char* channel,
                    int playerEnd)
{
    if (endRequested())
        return ERROR_INTERRUPT;  // a thread being ended starts no player
    const char* command = start ? commandOf(start->PgmInputs) : nullptr;
    if (!command || !start->PgmName || !*start->PgmName || !sessionId)
        return ERROR_INVALID_PARAMETER;
    installCrashCleanup();

    auto session = std::make_shared<Session>();
    session->termQueue = start->TermQ ? queueByName(start->TermQ) : 0;
    {
        std::lock_guard lock(kernelLock());
        if (!monitorRunningLocked())
            return ERROR_SMG_START_FAILED;
        session->id = allocateSessionIdLocked();
        if (session->id == 0)
            return ERROR_SMG_START_FAILED;
        g_sessions[session->id] = session;
    }
    SupervisorProcess started;
    const bool ok = startSupervisor(start->PgmName, command, started, channel, playerEnd);
    std::unique_lock lock(kernelLock());
    if (!ok) {
        g_sessions.erase(session->id);
        return ERROR_SMG_START_FAILED;
    }
    session->supervisor = started;
    rememberControl(started.control);
    rouseMonitor();
    // Until the shell has started, or the start has failed and all of it
    // is reaped.
    const bool settled = waitUntil(
        lock, [&] { return session->phase != Phase::STARTING; }, std::nullopt, Serve::Nothing);
    if (!settled) {
        // The thread is being ended: the session is ended by force as it
        // starts, and nobody is told of its end.
        session->abandoned = true;
        forceEndLocked(*session);
        return ERROR_INTERRUPT;
    }
    if (session->phase == Phase::FAILED)
        return ERROR_SMG_START_FAILED;
    session->started = true;
    *sessionId = session->id;
    if (pid)
        *pid = PID(session->pid);
    return NO_ERROR;
}

}  // namespace

APIRET DosStartSession(const STARTDATA* start, ULONG* sessionId, PID* pid)
{
    return startSession(start, sessionId, pid, nullptr, -1);
}

APIRET DosStartDrivenSession(const STARTDATA* start, PlayerChannel kind, ULONG* sessionId,
                             PID* pid, int* channel)
{
    if (!channel)
        return ERROR_INVALID_PARAMETER;
    *channel = -1;
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0)
        return ERROR_SMG_START_FAILED;
    // The player's end blocks as a terminal or pipe would for a program
    // that expects one; ours never does.
    const int flags = fcntl(ends[1], F_GETFL);
    fcntl(ends[1], F_SETFL, flags & ~O_NONBLOCK);
    const char* name = kind == PlayerChannel::Stdio ? supervisor::STDIO_CHANNEL
                                                     : supervisor::DESCRIPTOR_CHANNEL;
    const APIRET rc = startSession(start, sessionId, pid, name, ends[1]);
    close(ends[1]);
    if (rc != NO_ERROR) {
        close(ends[0]);
        return rc;
    }
    *channel = ends[0];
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
    return awaitEnds(lock, {session}, Until::Ended);
}

APIRET DosPauseSession(ULONG sessionId)
{
    return commandSession(sessionId, supervisor::PAUSE);
}

APIRET DosResumeSession(ULONG sessionId)
{
    return commandSession(sessionId, supervisor::RESUME);
}

APIRET DosStopAllSessions()
{
    std::unique_lock lock(kernelLock());
    std::vector<std::shared_ptr<Session>> stopping;
    // A start not yet returned is skipped; one cut short is being ended by
    // force already, and is waited for too, as is one that has ended and
    // whose supervisor is still on its way out: at exit nothing is left.
    for (auto& [id, session] : g_sessions)
        if (session->abandoned || session->phase == Phase::ENDED ||
            commandLocked(*session, supervisor::STOP))
            stopping.push_back(session);
    return awaitEnds(lock, stopping, Until::Reaped);
}

std::string_view sessionErrorTail(const void* data, ULONG length)
{
    if (!data || length <= sizeof(SESSIONENDNOTICE))
        return {};
    return {static_cast<const char*>(data) + sizeof(SESSIONENDNOTICE),
            length - sizeof(SESSIONENDNOTICE)};
}

std::string_view lastNonEmptyLine(std::string_view text)
{
    auto blank = [](char c) { return c == '\n' || c == '\r' || c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    const size_t newline = text.find_last_of("\r\n");
    if (newline != std::string_view::npos)
        text.remove_prefix(newline + 1);
    return text;
}
