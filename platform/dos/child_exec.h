// What a forked child does on its way to exec, and the close-on-exec pipe
// through which it reports that a step on the way or the exec itself
// failed: the child writes errno and ends; the parent reads 0 bytes when
// the exec succeeded (the pipe closed with it).
#pragma once

#include <cerrno>
#include <csignal>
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
