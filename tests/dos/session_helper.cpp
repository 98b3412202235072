// Helper for the supervisor tests: session_helper MODE ARG... runs one
// scene in a process of its own and prints what it saw as "name value"
// lines, for the scenes that change the whole process (where it looks for
// the supervisor program, its descriptor limit, a system call filter).
//   blocked-start READY       a thread starts a session whose supervisor
//                             never reports; once READY exists the thread
//                             is ended: "start-rc", "children-left"
//   missing-supervisor        starts a session, deletes the supervisor
//                             program beside this executable, starts
//                             another: "first-rc", "second-rc",
//                             "children-left"
//   few-descriptors           starts a supervisor whose forked child
//                             cannot set up its descriptors: "started"
//   exit-with-threads STAND_IN LOG
//                             returns from main while threads of its own
//                             block in a sleep, a queue read and a stop
//                             of a session whose player (the stand-in)
//                             ignores SIGTERM, and one that has ended
//                             unwaited for; the program must end, with
//                             no thread left to race its static objects:
//                             "seen-PID STARTTIME" for the player and its
//                             child, "returning"
//   no-close-range ERRNO FILE COMMAND
//                             close_range fails with ERRNO; FILE is open
//                             without close-on-exec while COMMAND runs in
//                             a session: "rc", "result"
#include "platform/doscalls.h"
#include "platform/dos/supervisor_spawn.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

const char* const QUEUE = "/test/session-helper";

APIRET startShell(const std::string& command, ULONG* id)
{
    const std::string inputs = "-c " + command;
    STARTDATA start{};
    start.PgmName = "/bin/sh";
    start.PgmInputs = inputs.c_str();
    start.TermQ = QUEUE;
    PID pid = 0;
    return DosStartSession(&start, id, &pid);
}

// Waits (bounded) for the next end notice; its result, or -1.
int nextEnd(HQUEUE queue)
{
    for (int i = 0; i < 2000; ++i) {
        REQUESTDATA request;
        ULONG length;
        void* data;
        if (DosReadQueue(queue, &request, &length, &data, 0, DCWW_NOWAIT, nullptr, 0) ==
            NO_ERROR) {
            const int result = static_cast<SESSIONENDNOTICE*>(data)->usResult;
            DosFreeMem(data);
            return result;
        }
        std::this_thread::sleep_for(5ms);
    }
    return -1;
}

// Whether any child, running or unreaped, is left after a bounded wait for
// the last ones to be reaped. Reaps nothing itself.
bool childrenLeft()
{
    for (int i = 0; i < 1000; ++i) {
        siginfo_t info{};
        if (waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) < 0 && errno == ECHILD)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

std::atomic<APIRET> g_startResult = 0;

void startWithoutReport(ULONG)
{
    ULONG id = 0;
    g_startResult = startShell("true", &id);
}

int blockedStart(const char* ready)
{
    TID tid;
    if (DosCreateThread(&tid, startWithoutReport, 0, 0, 0x8000) != NO_ERROR)
        return 3;
    struct stat st;
    for (int i = 0; i < 2000 && stat(ready, &st) != 0; ++i)
        std::this_thread::sleep_for(5ms);
    std::this_thread::sleep_for(20ms);  // the thread most likely waits by now; either way must hold
    DosKillThread(tid);
    std::printf("start-rc %u\nchildren-left %d\n", unsigned(g_startResult.load()),
                int(childrenLeft()));
    return 0;
}

int missingSupervisor(HQUEUE queue)
{
    ULONG id = 0;
    const APIRET first = startShell("exit 0", &id);
    if (first == NO_ERROR)
        nextEnd(queue);
    // Only a copy beside a copy of this helper is ever deleted.
    if (dos::supervisorPath() == BUILT_SUPERVISOR)
        return 3;
    unlink(dos::supervisorPath().c_str());
    const APIRET second = startShell("exit 0", &id);
    std::printf("first-rc %u\nsecond-rc %u\nchildren-left %d\n", unsigned(first),
                unsigned(second), int(childrenLeft()));
    return 0;
}

std::atomic<ULONG> g_session = 0;

void blockInSleep(ULONG) { DosSleep(600000); }

void blockInQueueRead(ULONG)
{
    REQUESTDATA request;
    ULONG length;
    void* data;
    const HQUEUE empty = queueByName("/test/session-helper/empty");
    DosReadQueue(empty, &request, &length, &data, 0, DCWW_WAIT, nullptr, 0);
}

void blockInStop(ULONG) { DosStopSession(STOP_SESSION_SPECIFIED, g_session); }

void endAtOnce(ULONG) {}

int exitWithThreads(const std::string& standIn, const std::string& log)
{
    HQUEUE empty;
    DosCreateQueue(&empty, QUE_FIFO, "/test/session-helper/empty");
    ULONG id = 0;
    if (startShell("'" + standIn + "' '" + log + "' ignores track", &id) != NO_ERROR)
        return 3;
    g_session = id;
    // Once the player runs (it notes its start, and its child's), so the
    // end has it to stop; both are told with their start times, which tell
    // them from a later process that takes the same number.
    long pids[2] = {0, 0};
    for (int i = 0; i < 2000 && !pids[1]; ++i) {
        std::ifstream noted(log);
        std::string word;
        if (!(noted >> word >> pids[0] >> pids[1]) || word != "start")
            pids[1] = 0;
        std::this_thread::sleep_for(5ms);
    }
    for (long pid : pids) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        const size_t paren = line.rfind(')');
        std::istringstream fields(paren == std::string::npos ? "" : line.substr(paren + 2));
        std::string field;
        for (int n = 3; n <= 22 && fields >> field; ++n) {
        }
        std::printf("seen-%ld %s\n", pid, field.c_str());
    }
    for (PFNTHREAD fn : {blockInSleep, blockInQueueRead, blockInStop, endAtOnce}) {
        TID tid;
        if (DosCreateThread(&tid, fn, 0, 0, 0x8000) != NO_ERROR)
            return 3;
    }
    std::this_thread::sleep_for(50ms);  // most likely all blocked by now; either way must hold
    std::printf("returning 1\n");
    std::fflush(stdout);
    return 0;  // no DosStopAllSessions: the supervisor stops the session once we are gone
}

int fewDescriptors()
{
    // 3 to 9 are just enough for the parent's own pipes; the child's first
    // step, moving them to 10 and above, then fails.
    syscall(SYS_close_range, 3U, ~0U, 0U);
    const rlimit limit{10, 10};
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 3;
    dos::SupervisorProcess started;
    const bool ok = dos::startSupervisor("/bin/sh", "true", started);
    std::printf("started %d\n", int(ok));
    return 0;
}

bool failCloseRange(int error)
{
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_close_range, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (unsigned(error) & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0 &&
           syscall(SYS_close_range, 1000U, 1000U, 0U) < 0 && errno == error;
}

int noCloseRange(HQUEUE queue, int error, const char* file, const char* command)
{
    if (!failCloseRange(error))
        return 3;
    // Deliberately without close-on-exec, and well above the descriptors
    // the supervisor's start moves things to.
    const int opened = open(file, O_CREAT | O_WRONLY, 0600);
    if (opened < 0 || dup2(opened, 100) != 100)
        return 3;
    close(opened);
    ULONG id = 0;
    const APIRET rc = startShell(command, &id);
    std::printf("rc %u\nresult %d\n", unsigned(rc), rc == NO_ERROR ? nextEnd(queue) : -1);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const std::string mode = argv[1];
    HQUEUE queue = 0;
    DosCreateQueue(&queue, QUE_FIFO, QUEUE);
    int status = 2;
    if (mode == "blocked-start" && argc == 3)
        status = blockedStart(argv[2]);
    else if (mode == "missing-supervisor")
        status = missingSupervisor(queue);
    else if (mode == "few-descriptors")
        status = fewDescriptors();
    else if (mode == "exit-with-threads" && argc == 4)
        return exitWithThreads(argv[2], argv[3]);
    else if (mode == "no-close-range" && argc == 5)
        status = noCloseRange(queue, std::atoi(argv[2]), argv[3], argv[4]);
    std::fflush(stdout);
    DosStopAllSessions();
    return status;
}
