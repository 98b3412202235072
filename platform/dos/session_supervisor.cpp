// quaverly-supervisor PROGRAM COMMAND: runs "PROGRAM -c COMMAND" for one
// player session and sees to it that nothing of the session outlives either
// the session's end or Quaverly (see session_protocol.h).
//
// The supervisor is a child subreaper: whatever the shell starts, however it
// detaches, is re-parented to the supervisor when its own parent ends, so
// "the supervisor has no child left but the shell" means "nothing of the
// session runs any more". The shell leads the session's process group and
// stays unreaped until the end, so the group id can never be reused while
// it is signalled. Once the shell has ended, whatever of the session still
// runs is stopped as at STOP before the end is reported.
#include "platform/dos/child_exec.h"
#include "platform/dos/session_protocol.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace supervisor;

// How often the last phase of a stop looks again for processes to kill:
// a process whose ancestors in the session all ended comes to us silently.
constexpr int KILL_RECHECK_MS = 5;

void report(ReportKind kind, int value, int detail = 0)
{
    const Report record{kind, value, detail};
    // One record is far below PIPE_BUF: written whole or not at all. A
    // Quaverly that is gone cannot read it, and that is all right.
    ssize_t written;
    do
        written = write(STATUS_FD, &record, sizeof record);
    while (written < 0 && errno == EINTR);
}

// The pids of this process's children, running or unreaped.
std::vector<pid_t> children()
{
    std::vector<pid_t> pids;
    const std::string self = std::to_string(getpid());
    if (FILE* list = std::fopen(("/proc/self/task/" + self + "/children").c_str(), "re")) {
        long pid;
        while (std::fscanf(list, "%ld", &pid) == 1)
            pids.push_back(pid_t(pid));
        std::fclose(list);
        return pids;
    }
    // Kernels without that list: every process whose parent we are.
    DIR* proc = opendir("/proc");
    while (dirent* entry = proc ? readdir(proc) : nullptr) {
        const pid_t pid = pid_t(std::atol(entry->d_name));
        if (pid <= 0)
            continue;
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
        FILE* stat = std::fopen(path, "re");
        if (!stat)
            continue;
        char line[1024];
        const bool read = std::fgets(line, sizeof line, stat) != nullptr;
        std::fclose(stat);
        const char* paren = read ? std::strrchr(line, ')') : nullptr;
        char state;
        long ppid;
        if (paren && std::sscanf(paren + 1, " %c %ld", &state, &ppid) == 2 && ppid == getpid())
            pids.push_back(pid);
    }
    if (proc)
        closedir(proc);
    return pids;
}

// In the forked child: the shell in a session of its own, with the signal
// state of a fresh process and nothing of ours open but the standard
// streams (already /dev/null).
[[noreturn]] void execShell(const char* program, const char* command, int errorPipe)
{
    setsid();
    dos::resetSignalState();
    const char* argv[] = {program, "-c", command, nullptr};
    execv(program, const_cast<char* const*>(argv));
    dos::reportExecFailure(errorPipe);
}

class Supervisor {
public:
    Supervisor(pid_t shell, int signals) : shell_(shell), signals_(signals) {}

    // Runs until the shell and everything else of the session have ended;
    // returns the shell's end.
    siginfo_t run()
    {
        for (;;) {
            look();
            if (shellEnded_ && running_.empty())
                return shellEnd_;
            waitForSomething();
        }
    }

private:
    // Notes the shell's end (without reaping it), reaps other children that
    // ended, collects the ones that run, and acts on the deadlines.
    void look()
    {
        if (!shellEnded_) {
            siginfo_t info{};
            if (waitid(P_PID, id_t(shell_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                info.si_pid == shell_) {
                shellEnded_ = true;
                shellEnd_ = info;
            }
        }
        running_.clear();
        for (pid_t pid : children()) {
            if (pid == shell_)
                continue;
            if (waitpid(pid, nullptr, WNOHANG) == 0)
                running_.push_back(pid);
        }
        // A session ends as a whole: what is left once the shell has ended
        // is stopped.
        if (shellEnded_ && !running_.empty())
            stop();
        if (stopping_ && !killing_ && Clock::now() >= deadline_)
            killing_ = true;
        if (killing_)
            signalAll(SIGKILL);
    }

    void waitForSomething()
    {
        int timeout = -1;
        if (killing_)
            timeout = KILL_RECHECK_MS;
        else if (stopping_)
            timeout = std::max(0, int(std::chrono::ceil<std::chrono::milliseconds>(
                                          deadline_ - Clock::now()).count()));
        pollfd fds[2] = {{signals_, POLLIN, 0}, {controlOpen_ ? CONTROL_FD : -1, POLLIN, 0}};
        if (poll(fds, 2, timeout) < 0)
            return;  // EINTR: look again
        if (fds[0].revents)
            readSignals();
        if (fds[1].revents)
            readCommands();
    }

    void readSignals()
    {
        signalfd_siginfo info;
        while (read(signals_, &info, sizeof info) == ssize_t(sizeof info)) {
            // Told to end by someone else: the session ends with us.
            if (info.ssi_signo != SIGCHLD)
                stop();
        }
    }

    void readCommands()
    {
        char commands[64];
        const ssize_t got = read(CONTROL_FD, commands, sizeof commands);
        if (got < 0 && errno == EINTR)
            return;
        if (got <= 0) {
            // Quaverly is gone.
            controlOpen_ = false;
            stop();
            return;
        }
        for (ssize_t i = 0; i < got; ++i) {
            switch (commands[i]) {
            case STOP: stop(); break;
            case PAUSE:
                if (!stopping_)
                    signalAll(SIGSTOP);
                break;
            case RESUME: signalAll(SIGCONT); break;
            default: break;
            }
        }
    }

    // SIGTERM, and SIGCONT so a paused player can act on it; the grace
    // starts now.
    void stop()
    {
        if (stopping_)
            return;
        stopping_ = true;
        deadline_ = Clock::now() + std::chrono::milliseconds(STOP_GRACE_MS);
        signalAll(SIGTERM);
        signalAll(SIGCONT);
    }

    // The shell's group, and every child of ours outside it (a process
    // that left the group; its pid is ours until we reap it).
    void signalAll(int sig)
    {
        kill(-shell_, sig);  // unreaped until the end: the id is still the group's
        for (pid_t pid : running_)
            if (getpgid(pid) != shell_)
                kill(pid, sig);
    }

    const pid_t shell_;
    const int signals_;
    bool controlOpen_ = true;
    bool shellEnded_ = false;
    siginfo_t shellEnd_{};
    std::vector<pid_t> running_;  // children but the shell, as last seen
    bool stopping_ = false;
    bool killing_ = false;
    Clock::time_point deadline_;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    // Our own session: a terminal's signals meant for Quaverly's group do
    // not end the supervisor before it has ended the player.
    setsid();
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    signal(SIGPIPE, SIG_IGN);
    fcntl(CONTROL_FD, F_SETFD, FD_CLOEXEC);
    fcntl(STATUS_FD, F_SETFD, FD_CLOEXEC);

    // Signals arrive as records on a descriptor, polled with the control
    // pipe; the shell gets a clean mask and default actions.
    sigset_t watched;
    sigemptyset(&watched);
    for (int sig : {SIGCHLD, SIGTERM, SIGINT, SIGHUP, SIGQUIT})
        sigaddset(&watched, sig);
    sigprocmask(SIG_BLOCK, &watched, nullptr);
    const int signals = signalfd(-1, &watched, SFD_CLOEXEC | SFD_NONBLOCK);
    if (signals < 0) {
        report(START_FAILED, errno);
        return 1;
    }

    int errorPipe[2];
    if (pipe2(errorPipe, O_CLOEXEC) != 0) {
        report(START_FAILED, errno);
        return 1;
    }
    const pid_t shell = fork();
    if (shell == 0)
        execShell(argv[1], argv[2], errorPipe[1]);
    close(errorPipe[1]);
    if (shell < 0) {
        report(START_FAILED, errno);
        return 1;
    }
    if (const int execError = dos::execErrorOf(shell, errorPipe[0])) {
        report(START_FAILED, execError);
        return 1;
    }
    report(STARTED, shell);

    const siginfo_t end = Supervisor(shell, signals).run();
    while (waitpid(shell, nullptr, 0) < 0 && errno == EINTR) {
    }
    report(ENDED, end.si_code, end.si_status);
    return 0;
}
