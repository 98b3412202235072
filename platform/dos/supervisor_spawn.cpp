#include "platform/dos/supervisor_spawn.h"

#include "platform/program_file.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dos {

namespace {

std::string findSupervisor()
{
#ifdef QUAVERLY_SUPERVISOR_BUILD_PATH
    const char* buildPath = QUAVERLY_SUPERVISOR_BUILD_PATH;
#else
    const char* buildPath = nullptr;
#endif
    return findProgramFile(supervisor::PROGRAM_NAME, buildPath, X_OK);
}

void closeAll(std::initializer_list<int> fds)
{
    for (int fd : fds)
        if (fd >= 0)
            close(fd);
}

// A close-on-exec copy of fd at 10 or above, the original closed: the
// spawn's moves onto 0 to 4 then never overwrite one of their own sources.
int movedAboveStandardSlots(int fd)
{
    if (fd < 0)
        return -1;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 10);
    close(fd);
    return moved;
}

// The supervisor's descriptors and signal state: /dev/null on 0 to 2, the
// control socket and status pipe on their fixed slots, a driven player's
// end of its socket on its slot when there is one, nothing else of ours
// (close_range, or the C library's walk of /proc/self/fd where the kernel
// lacks it), every signal's action the default and none blocked.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;

    SpawnSetup(int devNull, int control, int status, int playerEnd)
    {
        posix_spawn_file_actions_init(&actions);
        for (int slot : {0, 1, 2})
            posix_spawn_file_actions_adddup2(&actions, devNull, slot);
        posix_spawn_file_actions_adddup2(&actions, control, supervisor::CONTROL_FD);
        posix_spawn_file_actions_adddup2(&actions, status, supervisor::STATUS_FD);
        int firstClosed = supervisor::STATUS_FD + 1;
        if (playerEnd >= 0) {
            posix_spawn_file_actions_adddup2(&actions, playerEnd, supervisor::PLAYER_FD);
            firstClosed = supervisor::PLAYER_FD + 1;
        }
        posix_spawn_file_actions_addclosefrom_np(&actions, firstClosed);

        posix_spawnattr_init(&attributes);
        sigset_t all, none;
        sigfillset(&all);
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attributes, &all);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace

const std::string& supervisorPath()
{
    static const std::string path = findSupervisor();
    return path;
}

bool startSupervisor(const std::string& program, const std::string& command,
                     SupervisorProcess& started, const char* channel, int playerEnd)
{
    const std::string& path = supervisorPath();
    if (path.empty() || (channel != nullptr) != (playerEnd >= 0))
        return false;
    const char* argv[] = {path.c_str(), program.c_str(), command.c_str(), channel, nullptr};

    int control[2] = {-1, -1}, status[2] = {-1, -1};
    int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
    // The control channel is a socket pair, so a command that meets a
    // supervisor just gone fails instead of raising SIGPIPE here.
    const bool opened = devNull >= 0 &&
                        socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, control) == 0 &&
                        pipe2(status, O_CLOEXEC) == 0;
    // A copy above the fixed slots, so no move onto them overwrites it.
    int player = -1;
    if (opened && playerEnd >= 0)
        player = fcntl(playerEnd, F_DUPFD_CLOEXEC, 10);
    if (opened) {
        devNull = movedAboveStandardSlots(devNull);
        control[0] = movedAboveStandardSlots(control[0]);
        status[1] = movedAboveStandardSlots(status[1]);
    }
    if (!opened || devNull < 0 || control[0] < 0 || status[1] < 0 ||
        (playerEnd >= 0 && player < 0)) {
        closeAll({devNull, control[0], control[1], status[0], status[1], player});
        return false;
    }
    // posix_spawn, not fork: Quaverly is large and has many threads, and a
    // spawn neither copies its page tables nor makes its pages copy-on-write
    // while the child gets to its exec. A failure on the way to the exec,
    // or of the exec itself, is its result.
    pid_t pid = -1;
    int failure;
    {
        SpawnSetup setup(devNull, control[0], status[1], player);
        failure = posix_spawn(&pid, argv[0], &setup.actions, &setup.attributes,
                              const_cast<char* const*>(argv), environ);
    }
    closeAll({devNull, control[0], status[1], player});
    if (failure != 0) {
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
