// Starting a session's supervisor (session_supervisor.cpp) from Quaverly,
// and reading what it reports.
#pragma once

#include "platform/dos/session_protocol.h"

#include <csignal>
#include <string>
#include <sys/types.h>

namespace dos {

struct SupervisorProcess {
    pid_t pid = -1;    // the guard, our child
    int pidfd = -1;    // the guard's pidfd; close-on-exec
    int control = -1;  // our end of its control channel (a socket); close-on-exec here
    int status = -1;   // read end of its status pipe; close-on-exec and non-blocking here
};

// Spawns the supervisor for "program -c command". Fails (false,
// nothing left open or running) when the supervisor program cannot be run.
// With a channel (supervisor::STDIO_CHANNEL or DESCRIPTOR_CHANNEL), the
// player end of a driven session's socket goes to the supervisor, which
// hands it to the player; the caller keeps its descriptor and closes it.
bool startSupervisor(const std::string& program, const std::string& command,
                     SupervisorProcess& started, const char* channel = nullptr,
                     int playerEnd = -1);

// Sends one command; false when the supervisor is gone. Never raises
// SIGPIPE, and is safe in a signal handler.
bool sendCommand(int control, char command);

// pidfd_open, pidfd_send_signal and waitid(P_PIDFD) through the system
// call itself (C libraries before glibc 2.36 have no wrappers). pidfdReap
// waits only with `block`; it is true once the process has been reaped (by
// it, or already by a wait elsewhere for any child).
int pidfdOpen(pid_t pid);
bool pidfdSignal(int pidfd, int sig);
bool pidfdReap(int pidfd, siginfo_t* info = nullptr, bool block = false);

// The supervisor program: next to the running executable, else the one the
// build made (tests run from the build tree). Empty when neither exists.
const std::string& supervisorPath();

}  // namespace dos
