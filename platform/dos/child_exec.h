// What a forked child does on its way to exec, and the close-on-exec pipe
// through which it reports that a step on the way or the exec itself
// failed: the child writes errno and ends; the parent reads 0 bytes when
// the exec succeeded (the pipe closed with it).
#pragma once

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dos {

// In the forked child: the signal state of a fresh process, every action
// the default and nothing blocked, so no ignored signal reaches the program
// it runs. Async-signal-safe.
inline void resetSignalState()
{
    for (int sig = 1; sig < NSIG; ++sig)
        if (sig != SIGKILL && sig != SIGSTOP)
            signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

// In the forked child: every descriptor from `first` up close-on-exec,
// whatever opened it. close_range does it in one call from Linux 5.11;
// before (ENOSYS, or EINVAL for the flag) each open descriptor is marked as
// /proc/self/fd lists it, or, without /proc, each one below the limit.
// Async-signal-safe: raw system calls, no allocation.
inline void markCloseOnExecFrom(int first);

// The two fallbacks, on their own so they can be tested.
inline bool markCloseOnExecListed(int first)
{
    const int dir = open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false;
    alignas(8) char buffer[4096];
    for (;;) {
        const long got = syscall(SYS_getdents64, dir, buffer, sizeof buffer);
        if (got <= 0) {
            close(dir);
            return got == 0;
        }
        for (long at = 0; at < got;) {
            struct Entry {
                std::uint64_t inode;
                std::int64_t offset;
                unsigned short length;
                unsigned char type;
                char name[1];
            };
            const auto* entry = reinterpret_cast<const Entry*>(buffer + at);
            at += entry->length;
            int fd = 0;
            const char* c = entry->name;
            if (*c < '0' || *c > '9')
                continue;  // "." and ".."
            for (; *c >= '0' && *c <= '9'; ++c)
                fd = fd * 10 + (*c - '0');
            if (fd >= first)
                fcntl(fd, F_SETFD, FD_CLOEXEC);  // the directory's own is already
        }
    }
}

inline void markCloseOnExecUpToLimit(int first)
{
    rlimit limit{};
    const rlim_t last = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                            ? limit.rlim_cur
                            : 65536;
    for (rlim_t fd = rlim_t(first); fd < last; ++fd)
        fcntl(int(fd), F_SETFD, FD_CLOEXEC);
}

inline void markCloseOnExecFrom(int first)
{
    if (syscall(SYS_close_range, unsigned(first), ~0U, CLOSE_RANGE_CLOEXEC) == 0)
        return;
    if (!markCloseOnExecListed(first))
        markCloseOnExecUpToLimit(first);
}

// In the forked child after a failed step or exec: async-signal-safe.
[[noreturn]] inline void reportChildFailure(int errorPipe)
{
    const int error = errno;
    ssize_t ignored = write(errorPipe, &error, sizeof error);
    (void)ignored;
    _exit(127);
}

// In the parent: the child's exec error, 0 once it has exec'd. Closes the
// pipe's read end; a child whose exec failed is reaped here.
inline int execErrorOf(pid_t child, int errorPipe)
{
    int error = 0;
    ssize_t got;
    do
        got = read(errorPipe, &error, sizeof error);
    while (got < 0 && errno == EINTR);
    close(errorPipe);
    if (got <= 0)
        return 0;
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    return error ? error : ECHILD;
}

}  // namespace dos
