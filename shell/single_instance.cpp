#include "shell/single_instance.h"

#include "shell/hand_over_message.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

// How long a claim waits for another launch to finish its own claim: the
// lock is only held for a connect or a bind, so waiting long means that
// launch is stopped; this one then runs alone rather than hang.
constexpr auto LOCK_PATIENCE = std::chrono::seconds(5);

// A folder's socket and its lock file share one name, the data folder's
// hash, with these endings.
constexpr std::string_view SOCKET_ENDING = ".socket";
constexpr std::string_view LOCK_ENDING = ".lock";

std::string folderHash(const std::string& dataFolder)
{
    // 64-bit FNV-1a: a stable hash, the same in every build.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : dataFolder) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    char name[17];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
    return name;
}

std::string socketPath(const std::string& folder, const std::string& dataFolder)
{
    return folder + "/" + instanceSocketName(dataFolder);
}

bool fillAddress(const std::string& path, sockaddr_un& address)
{
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// The lock file next to a socket, held from construction to destruction.
// The file is removed when the name is given up; a lock taken on a file
// that was removed meanwhile guards nothing, so it is taken again on the
// file now under the name.
class NameLock {
public:
    NameLock(const std::string& folder, const std::string& dataFolder)
    {
        path_ = folder + "/" + folderHash(dataFolder) + std::string(LOCK_ENDING);
        const auto giveUp = std::chrono::steady_clock::now() + LOCK_PATIENCE;
        while (fd_ < 0) {
            fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (fd_ < 0) {
                error_ = "cannot open " + path_ + ": " + std::strerror(errno);
                return;
            }
            while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
                if ((errno != EWOULDBLOCK && errno != EINTR) ||
                    std::chrono::steady_clock::now() > giveUp) {
                    error_ = "another Quaverly holds " + path_ + " too long";
                    ::close(fd_);
                    fd_ = -1;
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            struct stat held {}, named {};
            if (::fstat(fd_, &held) != 0 || ::stat(path_.c_str(), &named) != 0 ||
                held.st_dev != named.st_dev || held.st_ino != named.st_ino) {
                ::close(fd_);
                fd_ = -1;
            }
        }
    }
    ~NameLock()
    {
        if (fd_ >= 0)
            ::close(fd_);  // closing releases the lock
    }
    NameLock(const NameLock&) = delete;
    NameLock& operator=(const NameLock&) = delete;

    bool held() const { return fd_ >= 0; }
    const std::string& error() const { return error_; }
    // Removes the lock file while it is held; for when the name is given up.
    void removeFile() const { ::unlink(path_.c_str()); }

private:
    std::string path_;
    int fd_ = -1;
    std::string error_;
};

using Clock = std::chrono::steady_clock;

int millisecondsUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return int(std::max<long long>(0, left.count()));
}

// Sends all the bytes before the deadline on a non-blocking socket; false
// with the error otherwise.
bool sendAll(int fd, std::string_view bytes, Clock::time_point deadline, int& error)
{
    for (size_t sent = 0; sent < bytes.size();) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            const int ready = ::poll(&p, 1, millisecondsUntil(deadline));
            if (ready == 0) {
                error = ETIMEDOUT;
                return false;
            }
            continue;  // writable, or an error the next send tells
        }
        error = n == 0 ? EPIPE : errno;
        return false;
    }
    return true;
}

enum class LineRead { Line, Closed, TimedOut, Failed };

// Reads on until a line is whole (appended to `line`), the connection ends
// or the deadline passes. Byte by byte: nothing after the line is taken
// from the socket. A line longer than any answer ends the read as it is.
LineRead readLine(int fd, std::string& line, Clock::time_point deadline, int& error)
{
    for (;;) {
        for (;;) {
            char c;
            const ssize_t n = ::recv(fd, &c, 1, MSG_DONTWAIT);
            if (n == 1) {
                line.push_back(c);
                if (c == '\n' || line.size() > 4096)
                    return LineRead::Line;
                continue;
            }
            if (n == 0)
                return LineRead::Closed;
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                break;
            error = errno;
            return errno == ECONNRESET ? LineRead::Closed : LineRead::Failed;
        }
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, millisecondsUntil(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0) {
            error = errno;
            return LineRead::Failed;
        }
        if (ready == 0)
            return LineRead::TimedOut;
    }
}

HandOverAnswer answerOf(HandOverAnswer::Outcome kind, std::string reason = {})
{
    HandOverAnswer answer;
    answer.outcome = kind;
    answer.reason = std::move(reason);
    return answer;
}

// What an answer other than "READY" and "ADDED" means to the sender.
HandOverAnswer refusalOrNot(const std::optional<HandOverReply>& reply)
{
    if (reply && reply->kind == HandOverReplyKind::Busy)
        return answerOf(HandOverAnswer::Outcome::Busy, "busy");
    if (reply && reply->kind == HandOverReplyKind::Refused)
        return answerOf(HandOverAnswer::Outcome::Refused, reply->reason);
    return answerOf(HandOverAnswer::Outcome::NoAnswer, "an answer that is not Quaverly's");
}

HandOverAnswer exchange(int fd, const std::string& message, Clock::time_point deadline)
{
    int error = 0;
    std::string line;
    if (!sendAll(fd, message, deadline, error)) {
        // Answered and closed before the message was read (a busy or
        // refusing listener says so first), or the listener was ending.
        int ignored = 0;
        if (error != ETIMEDOUT && readLine(fd, line, Clock::now(), ignored) == LineRead::Line)
            return refusalOrNot(decodeHandOverReply(line));
        if (error == EPIPE || error == ECONNRESET)
            return answerOf(HandOverAnswer::Outcome::Ended, std::strerror(error));
        return answerOf(HandOverAnswer::Outcome::NoAnswer, error == ETIMEDOUT ? "no answer" : std::strerror(error));
    }
    switch (readLine(fd, line, deadline, error)) {
    case LineRead::Line: break;
    case LineRead::Closed: return answerOf(HandOverAnswer::Outcome::Ended);
    case LineRead::TimedOut: return answerOf(HandOverAnswer::Outcome::NoAnswer, "no answer");
    case LineRead::Failed: return answerOf(HandOverAnswer::Outcome::NoAnswer, std::strerror(error));
    }
    const std::optional<HandOverReply> ready = decodeHandOverReply(line);
    if (!ready || ready->kind != HandOverReplyKind::Ready)
        return refusalOrNot(ready);
    // Still waiting: the commit. Unsent, the files are never taken.
    if (!sendAll(fd, HAND_OVER_COMMIT, deadline, error))
        return error == ETIMEDOUT ? answerOf(HandOverAnswer::Outcome::NoAnswer, "no answer")
                                  : answerOf(HandOverAnswer::Outcome::Ended, std::strerror(error));
    line.clear();
    LineRead read = readLine(fd, line, deadline, error);
    if (read == LineRead::TimedOut || read == LineRead::Failed) {
        // Giving up: with the reading side shut, the listener can no longer
        // send "ADDED", and it takes the files only when that send
        // succeeds. An "ADDED" sent before is here to be read.
        ::shutdown(fd, SHUT_RD);
        int ignored = 0;
        read = readLine(fd, line, Clock::now(), ignored);
        if (read != LineRead::Line)
            return answerOf(HandOverAnswer::Outcome::NoAnswer, "no answer");
    }
    if (read == LineRead::Closed)
        return answerOf(HandOverAnswer::Outcome::Ended);
    const std::optional<HandOverReply> added = decodeHandOverReply(line);
    if (added && added->kind == HandOverReplyKind::Added)
        return answerOf(HandOverAnswer::Outcome::Taken);
    return refusalOrNot(added);
}

}  // namespace

std::string instanceFolder(const char* xdgRuntimeDir, std::string& reason)
{
    const std::string folder = xdgRuntimeDir && xdgRuntimeDir[0] == '/'
                                   ? std::string(xdgRuntimeDir) + "/quaverly"
                                   : "/tmp/quaverly-" + std::to_string(::getuid());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        reason = "cannot create " + folder + ": " + std::strerror(errno);
        return {};
    }
    // Checked through a descriptor of the folder itself, never through a
    // link: another user's folder, or one others may enter, is not used.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info {};
    const bool ok = fd >= 0 && ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) &&
                    info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!ok) {
        reason = folder + " is not a folder private to this user";
        return {};
    }
    return folder;
}

std::string instanceSocketName(const std::string& dataFolder)
{
    return folderHash(dataFolder) + std::string(SOCKET_ENDING);
}

long peerUid(int fd)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof credentials)
        return -1;
    return long(credentials.uid);
}

InstanceClaim claimInstance(const std::string& folder, const std::string& dataFolder)
{
    InstanceClaim claim;
    const std::string path = socketPath(folder, dataFolder);
    sockaddr_un address;
    if (!fillAddress(path, address)) {
        claim.reason = "the socket name " + path + " is too long";
        return claim;
    }
    const NameLock lock(folder, dataFolder);
    if (!lock.held()) {
        claim.reason = lock.error();
        return claim;
    }
    // Connected without waiting: a listener whose queue is full is busy.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        claim.reason = std::string("cannot create a socket: ") + std::strerror(errno);
        return claim;
    }
    int result;
    do
        result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    while (result != 0 && errno == EINTR);
    if (result != 0 && errno == EAGAIN) {
        ::close(fd);
        claim.outcome = InstanceClaim::Outcome::Busy;
        claim.reason = "busy";
        return claim;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (result == 0) {
        if (peerUid(fd) != long(::getuid())) {
            ::close(fd);
            claim.reason = path + " is held by another user";
            return claim;
        }
        claim.outcome = InstanceClaim::Outcome::Running;
        claim.fd = fd;
        return claim;
    }
    if (errno != ECONNREFUSED && errno != ENOENT) {
        claim.reason = "cannot reach " + path + ": " + std::strerror(errno);
        ::close(fd);
        return claim;
    }
    // Nobody listens: whatever is left under the name (the socket of a
    // Quaverly that was killed) is replaced. Only a holder of the lock
    // binds, so no live listener's socket is removed here.
    ::unlink(path.c_str());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 64) != 0) {
        claim.reason = "cannot listen on " + path + ": " + std::strerror(errno);
        ::close(fd);
        return claim;
    }
    claim.outcome = InstanceClaim::Outcome::Listening;
    claim.fd = fd;
    return claim;
}

HandOverAnswer handOverMessage(int fd, const std::string& message, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    HandOverAnswer answer = exchange(fd, message, deadline);
    ::close(fd);
    return answer;
}

void retireInstance(const std::string& folder, const std::string& dataFolder,
                    const std::function<void()>& closeListener)
{
    const NameLock lock(folder, dataFolder);
    if (lock.held()) {
        ::unlink(socketPath(folder, dataFolder).c_str());
        lock.removeFile();
    }
    // Without the lock the files stay; the next start finds nobody
    // listening and replaces the socket.
    closeListener();
}
