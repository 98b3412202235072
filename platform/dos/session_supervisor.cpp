// quaverly-supervisor PROGRAM COMMAND [CHANNEL]: runs "PROGRAM -c COMMAND" for one
// player session and sees to it that nothing of the session outlives the
// session's end, Quaverly, or either of the program's own two processes
// (see session_protocol.h).
//
// The supervisor is a child subreaper: whatever the shell starts, however it
// detaches, is re-parented to the supervisor when its own parent ends, so
// "the supervisor has no child left but the shell" means "nothing of the
// session runs any more". The shell leads the session's process group and
// stays unreaped until the end, so the group id can never be reused while
// it is signalled. Once the shell has ended, whatever of the session still
// runs is stopped as at STOP before the end is reported.
//
// The guard above it is a child subreaper too and has no child but the
// supervisor: once the supervisor is killed, every process that comes to
// the guard is the session's, and the guard stops them the same way. It
// also sees Quaverly's end on the control socket itself, so a stopped
// supervisor cannot keep the session running (see guardSupervisor).
#include "platform/dos/child_exec.h"
#include "platform/dos/child_list.h"
#include "platform/dos/session_protocol.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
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

void writeAll(const void* data, size_t size)
{
    const char* from = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = write(STATUS_FD, from, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;  // a Quaverly that is gone cannot read it, and that is all right
        from += written;
        size -= size_t(written);
    }
}

void report(ReportKind kind, int value, int detail = 0)
{
    const Report record{kind, value, detail};
    writeAll(&record, sizeof record);
}

// The signals that arrive as records on a descriptor instead of by handler:
// the children's ends and the requests to end.
sigset_t watchedSignals()
{
    sigset_t watched;
    sigemptyset(&watched);
    for (int sig : {SIGCHLD, SIGTERM, SIGINT, SIGHUP, SIGQUIT})
        sigaddset(&watched, sig);
    return watched;
}

int openSignals()
{
    const sigset_t watched = watchedSignals();
    return signalfd(-1, &watched, SFD_CLOEXEC | SFD_NONBLOCK);
}

// The last ERROR_TAIL_BYTES of what the player writes to its standard error.
class ErrorTail {
public:
    // Reads what is there without blocking; false at end of file.
    bool drain(int fd)
    {
        char chunk[4096];
        for (;;) {
            const ssize_t got = read(fd, chunk, sizeof chunk);
            if (got > 0) {
                keep(chunk, size_t(got));
                continue;
            }
            if (got < 0 && errno == EINTR)
                continue;
            return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }

    void send() const
    {
        if (text_.empty())
            return;
        report(TAIL, int(text_.size()));
        writeAll(text_.data(), text_.size());
    }

private:
    void keep(const char* data, size_t size)
    {
        text_.append(data, size);
        if (text_.size() > size_t(ERROR_TAIL_BYTES))
            text_.erase(0, text_.size() - size_t(ERROR_TAIL_BYTES));
    }

    std::string text_;
};

// Where the player's end of a driven session's socket goes in the shell.
enum class Channel { None, Stdio, Descriptor };

// In the forked child: the shell in a session of its own, with the signal
// state of a fresh process, standard error on the drained pipe, the player's
// channel where the channel asks, and nothing of ours open but those.
[[noreturn]] void execShell(const char* program, const char* command, Channel channel,
                            int errorOut, int errorPipe)
{
    setsid();
    if (dup2(errorOut, STDERR_FILENO) < 0)
        dos::reportChildFailure(errorPipe);
    // dup2 leaves the copies open across the exec; PLAYER_FD itself is
    // close-on-exec, as is the control socket the descriptor slot replaces.
    if (channel == Channel::Stdio &&
        (dup2(PLAYER_FD, STDIN_FILENO) < 0 || dup2(PLAYER_FD, STDOUT_FILENO) < 0))
        dos::reportChildFailure(errorPipe);
    if (channel == Channel::Descriptor && dup2(PLAYER_FD, PLAYER_CHANNEL_DESCRIPTOR) < 0)
        dos::reportChildFailure(errorPipe);
    dos::resetSignalState();
    const char* argv[] = {program, "-c", command, nullptr};
    execv(program, const_cast<char* const*>(argv));
    dos::reportChildFailure(errorPipe);
}

// Stops a session and waits for all of it: the process group of the shell
// (when there is one) and every child of ours but the spared one. With no
// shell, the stop starts at once: whatever is our child is the session's.
class Supervisor {
public:
    Supervisor(pid_t shell, int signals, bool control, int errorIn)
        : shell_(shell), signals_(signals), controlOpen_(control), errorIn_(errorIn)
    {
        shellEnded_ = shell <= 0;
    }

    // Runs until the shell and everything else of the session have ended;
    // returns the shell's end.
    siginfo_t run()
    {
        for (;;) {
            const bool reaped = look();
            if (shellEnded_ && running_.empty()) {
                // Only a look that reaped nothing counts: a child reaped in
                // it may have handed children of its own to us after the
                // list was read. Look again at once.
                if (!reaped)
                    break;
                continue;
            }
            waitForSomething();
        }
        if (errorIn_ >= 0)
            tail_.drain(errorIn_);  // what the last of the session wrote
        return shellEnd_;
    }

    const ErrorTail& tail() const { return tail_; }

private:
    // Notes the shell's end (without reaping it), reaps other children that
    // ended, collects the ones that run, and acts on the deadlines; true
    // when it reaped a child.
    bool look()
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
        bool reaped = false;
        for (pid_t pid : dos::children()) {
            if (pid == shell_)
                continue;
            if (waitpid(pid, nullptr, WNOHANG) == 0)
                running_.push_back(pid);
            else
                reaped = true;
        }
        // A session ends as a whole: what is left once the shell has ended
        // is stopped.
        if (shellEnded_ && !running_.empty())
            stop();
        if (stopping_ && !killing_ && Clock::now() >= deadline_)
            killing_ = true;
        if (killing_)
            signalAll(SIGKILL);
        return reaped;
    }

    void waitForSomething()
    {
        int timeout = -1;
        if (killing_)
            timeout = KILL_RECHECK_MS;
        else if (stopping_)
            timeout = std::max(0, int(std::chrono::ceil<std::chrono::milliseconds>(
                                          deadline_ - Clock::now()).count()));
        pollfd fds[3] = {{signals_, POLLIN, 0},
                         {controlOpen_ ? CONTROL_FD : -1, POLLIN, 0},
                         {errorIn_, POLLIN, 0}};
        if (poll(fds, 3, timeout) < 0)
            return;  // EINTR: look again
        if (fds[0].revents)
            readSignals();
        if (fds[1].revents)
            readCommands();
        if (fds[2].revents && !tail_.drain(errorIn_)) {
            close(errorIn_);  // every writer is gone
            errorIn_ = -1;
        }
    }

    void readSignals()
    {
        signalfd_siginfo info;
        while (read(signals_, &info, sizeof info) == ssize_t(sizeof info)) {
            // Told to end by someone else (the guard's end included): the
            // session ends with us.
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

    // The shell's group, and every child of ours outside it with the group
    // it leads (a process that left the group; its pid, and so the id of
    // the group it leads, is ours until we reap it).
    void signalAll(int sig)
    {
        if (shell_ > 0)
            kill(-shell_, sig);  // unreaped until the end: the id is still the group's
        for (pid_t pid : running_) {
            const pid_t group = getpgid(pid);
            if (shell_ > 0 && group == shell_)
                continue;
            kill(pid, sig);
            if (group == pid)
                kill(-pid, sig);
        }
    }

    const pid_t shell_;
    const int signals_;
    bool controlOpen_;
    int errorIn_;
    bool shellEnded_ = false;
    siginfo_t shellEnd_{};
    std::vector<pid_t> running_;  // children but the shell, as last seen
    bool stopping_ = false;
    bool killing_ = false;
    Clock::time_point deadline_;
    ErrorTail tail_;
};

// The supervisor proper: starts the shell and supervises the session;
// returns the program's exit status.
int superviseSession(const char* program, const char* command, Channel channel, pid_t guard)
{
    // The guard's end, however it comes, is a request to end.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int signals = openSignals();
    if (signals < 0) {
        report(START_FAILED, errno);
        return 1;
    }
    if (getppid() != guard)
        kill(getpid(), SIGTERM);  // it ended before the request was in place

    int errorPipe[2], errorOut[2];
    if (pipe2(errorPipe, O_CLOEXEC) != 0 || pipe2(errorOut, O_CLOEXEC) != 0) {
        report(START_FAILED, errno);
        return 1;
    }
    fcntl(errorOut[0], F_SETFL, O_NONBLOCK);
    const pid_t shell = fork();
    if (shell == 0)
        execShell(program, command, channel, errorOut[1], errorPipe[1]);
    close(errorPipe[1]);
    close(errorOut[1]);
    // The player's end is the shell's alone: once it has ended, Quaverly
    // reads the end of the socket.
    if (channel != Channel::None)
        close(PLAYER_FD);
    if (shell < 0) {
        report(START_FAILED, errno);
        return 1;
    }
    if (const int execError = dos::execErrorOf(shell, errorPipe[0])) {
        report(START_FAILED, execError);
        return 1;
    }
    report(STARTED, shell);

    Supervisor session(shell, signals, true, errorOut[0]);
    const siginfo_t end = session.run();
    while (waitpid(shell, nullptr, 0) < 0 && errno == EINTR) {
    }
    session.tail().send();
    report(ENDED, end.si_code, end.si_status);
    // Straight out: the reports went with write(2), nothing is left to
    // flush, and the guard and Quaverly wait for this exit.
    _exit(0);
}

// The guard: waits for the supervisor; a request to end kills it. Should
// the supervisor end other than by its own exit, the session's orphans
// are ours, and they are stopped before the end is reported.
//
// The guard also watches the control socket for Quaverly's end, without
// reading from it (the commands are the supervisor's): a supervisor that
// was stopped (SIGSTOP) would otherwise leave the player running for as
// long as it stays stopped. At Quaverly's end the supervisor is continued,
// so it stops the session as it always does; one that has not ended when
// that should long be done is killed, and the guard stops what is left.
int guardSupervisor(pid_t supervised, int signals, int control)
{
    using std::chrono::milliseconds;
    int status = 0;
    bool killing = false;  // at killAt, unless it has ended by then
    Clock::time_point killAt{};
    for (;;) {
        int timeout = -1;
        if (killing)
            timeout = std::max(0, int(std::chrono::ceil<milliseconds>(killAt - Clock::now()).count()));
        // Only a hang-up is asked for: a command waiting to be read does not wake us.
        pollfd fds[2] = {{signals, POLLIN, 0}, {control, POLLRDHUP, 0}};
        poll(fds, control >= 0 ? 2 : 1, timeout);
        if (control >= 0 && (fds[1].revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL))) {
            close(control);  // seen once; from here on a deadline
            control = -1;
            kill(supervised, SIGCONT);
            killing = true;
            killAt = Clock::now() + milliseconds(2 * STOP_GRACE_MS);
        }
        if (killing && Clock::now() >= killAt) {
            kill(supervised, SIGKILL);  // unreaped until we see its end: still ours
            killing = false;
        }
        signalfd_siginfo info;
        while (read(signals, &info, sizeof info) == ssize_t(sizeof info)) {
            if (info.ssi_signo != SIGCHLD)
                kill(supervised, SIGKILL);
        }
        pid_t got;
        do
            got = waitpid(supervised, &status, WNOHANG);
        while (got < 0 && errno == EINTR);
        if (got == supervised)
            break;
    }
    if (control >= 0)
        close(control);
    if (WIFEXITED(status))
        _exit(WEXITSTATUS(status));  // it reported everything and left nothing; Quaverly waits
    Supervisor(0, signals, false, -1).run();
    report(ENDED, CLD_KILLED, SIGKILL);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4)
        return 2;
    Channel channel = Channel::None;
    if (argc == 4) {
        if (std::strcmp(argv[3], STDIO_CHANNEL) == 0)
            channel = Channel::Stdio;
        else if (std::strcmp(argv[3], DESCRIPTOR_CHANNEL) == 0)
            channel = Channel::Descriptor;
        else
            return 2;
        if (fcntl(PLAYER_FD, F_SETFD, FD_CLOEXEC) != 0)
            return 2;
    }
    // Our own session: a terminal's signals meant for Quaverly's group do
    // not end the supervisor before it has ended the player.
    setsid();
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    signal(SIGPIPE, SIG_IGN);
    fcntl(CONTROL_FD, F_SETFD, FD_CLOEXEC);
    fcntl(STATUS_FD, F_SETFD, FD_CLOEXEC);

    // Signals arrive as records on a descriptor, polled with the control
    // pipe; the shell gets a clean mask and default actions.
    const sigset_t watched = watchedSignals();
    sigprocmask(SIG_BLOCK, &watched, nullptr);
    const int signals = openSignals();
    if (signals < 0) {
        report(START_FAILED, errno);
        return 1;
    }
    const pid_t guard = getpid();
    const pid_t supervised = fork();
    if (supervised == 0) {
        close(signals);  // its own, for its own signals
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        return superviseSession(argv[1], argv[2], channel, guard);
    }
    if (supervised < 0) {
        report(START_FAILED, errno);
        return 1;
    }
    // The commands and the player's channel are the supervisor's alone, but
    // the guard watches the control socket for its hang-up; the status pipe
    // stays open here for a report after the supervisor's end.
    if (channel != Channel::None)
        close(PLAYER_FD);
    return guardSupervisor(supervised, signals, CONTROL_FD);
}
