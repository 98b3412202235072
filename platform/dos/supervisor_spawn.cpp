#include "platform/dos/supervisor_spawn.h"

#include "platform/dos/child_exec.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dos {

namespace {

bool isExecutable(const std::string& path)
{
    return !path.empty() && access(path.c_str(), X_OK) == 0;
}

std::string findSupervisor()
{
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        std::string beside(self, size_t(length));
        beside = beside.substr(0, beside.rfind('/') + 1) + supervisor::PROGRAM_NAME;
        if (isExecutable(beside))
            return beside;
    }
#ifdef QUAVERLY_SUPERVISOR_BUILD_PATH
    if (isExecutable(QUAVERLY_SUPERVISOR_BUILD_PATH))
        return QUAVERLY_SUPERVISOR_BUILD_PATH;
#endif
    return {};
}

// In the forked child: only async-signal-safe calls from here to exec. A
// step that fails is reported through the error pipe like a failed exec.
[[noreturn]] void execSupervisor(const char* const argv[], int devNull, int control, int status,
                                 int errorPipe)
{
    // Our own pipes may sit on 0 to 4: move everything above first, the
    // error pipe before all, so each later failure can still be told.
    const int report = fcntl(errorPipe, F_DUPFD_CLOEXEC, 10);
    if (report < 0)
        reportChildFailure(errorPipe);
    devNull = fcntl(devNull, F_DUPFD, 10);
    control = fcntl(control, F_DUPFD, 10);
    status = fcntl(status, F_DUPFD, 10);
    if (devNull < 0 || control < 0 || status < 0 ||
        dup2(devNull, 0) < 0 || dup2(devNull, 1) < 0 || dup2(devNull, 2) < 0 ||
        dup2(control, supervisor::CONTROL_FD) < 0 || dup2(status, supervisor::STATUS_FD) < 0)
        reportChildFailure(report);
    // Nothing else of ours reaches the supervisor or the player, even a
    // descriptor opened elsewhere without close-on-exec.
    markCloseOnExecFrom(supervisor::STATUS_FD + 1);
    dos::resetSignalState();
    execv(argv[0], const_cast<char* const*>(argv));
    reportChildFailure(report);
}

void closeAll(std::initializer_list<int> fds)
{
    for (int fd : fds)
        if (fd >= 0)
            close(fd);
}

}  // namespace

const std::string& supervisorPath()
{
    static const std::string path = findSupervisor();
    return path;
}

bool startSupervisor(const std::string& program, const std::string& command,
                     SupervisorProcess& started)
{
    const std::string& path = supervisorPath();
    if (path.empty())
        return false;
    const char* argv[] = {path.c_str(), program.c_str(), command.c_str(), nullptr};

    int control[2] = {-1, -1}, status[2] = {-1, -1}, errorPipe[2] = {-1, -1};
    const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
    // The control channel is a socket pair, so a command that meets a
    // supervisor just gone fails instead of raising SIGPIPE here.
    if (devNull < 0 || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, control) != 0 ||
        pipe2(status, O_CLOEXEC) != 0 ||
        pipe2(errorPipe, O_CLOEXEC) != 0) {
        closeAll({devNull, control[0], control[1], status[0], status[1], errorPipe[0],
                  errorPipe[1]});
        return false;
    }
    // Block signals across the fork so no handler of ours runs in the child
    // before its dispositions are reset.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    const pid_t pid = fork();
    if (pid == 0)
        execSupervisor(argv, devNull, control[0], status[1], errorPipe[1]);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    closeAll({devNull, control[0], status[1], errorPipe[1]});
    if (pid < 0) {
        closeAll({control[1], status[0], errorPipe[0]});
        return false;
    }
    if (execErrorOf(pid, errorPipe[0]) != 0) {
        closeAll({control[1], status[0]});
        return false;
    }
    // From here on the supervisor is known by a descriptor of its own, so
    // no signal or wait can reach another process that took its number.
    const int pidfd = pidfdOpen(pid);
    if (pidfd < 0) {
        closeAll({control[1], status[0]});  // it stops the session it may have started
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return false;
    }
    fcntl(status[0], F_SETFL, O_NONBLOCK);
    started = {pid, pidfd, control[1], status[0]};
    return true;
}

bool sendCommand(int control, char command)
{
    ssize_t sent;
    do
        sent = send(control, &command, 1, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    return sent == 1;
}

int pidfdOpen(pid_t pid)
{
    return int(syscall(SYS_pidfd_open, pid, 0));
}

bool pidfdSignal(int pidfd, int sig)
{
    return syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0) == 0;
}

bool pidfdReap(int pidfd, siginfo_t* info, bool block)
{
    siginfo_t ignored{};
    if (!info)
        info = &ignored;
    info->si_pid = 0;
    int rc;
    do
        rc = waitid(idtype_t(P_PIDFD), id_t(pidfd), info, WEXITED | (block ? 0 : WNOHANG));
    while (rc < 0 && errno == EINTR);
    // ECHILD: someone else reaped it (a wait for any child elsewhere in the
    // program); it is gone all the same.
    return rc == 0 ? info->si_pid != 0 : errno == ECHILD;
}

}  // namespace dos
