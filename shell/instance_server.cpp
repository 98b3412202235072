#include "shell/instance_server.h"

#include "shell/hand_over_message.h"
#include "shell/main_dialog.h"
#include "shell/media_commands.h"
#include "shell/single_instance.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// A sender has this long from its connection to its commit; one that
// stalls is cut off.
constexpr int MESSAGE_PATIENCE_MS = 5000;

// What the launches of the moment may cost Quaverly, whatever they send: so
// many connections at once, holding so many bytes of their messages between
// them (two messages of the largest size). A launch beyond either is
// answered "BUSY" and closed at once, so it never waits on a connection
// nobody serves, and tries again; a flood costs one accept and one close
// for each of its connections, nothing held.
constexpr std::size_t MAX_CONNECTIONS = 32;
constexpr std::size_t MAX_BUFFERED_BYTES = 8u << 20;

// Connections accepted in one turn of the event loop at most: others wait
// for the next turn, so a flood never holds the main thread for long.
constexpr int ACCEPTS_PER_TURN = 64;

// Descriptors held open on /dev/null while the server accepts. When the
// process runs out of descriptors (accept fails with EMFILE or ENFILE),
// they are given back, so the rest of Quaverly (the event loop's wake-ups,
// a player session's pipes, a save's files) finds some free; the server
// then accepts nothing until it can hold them all again.
constexpr int RESERVE_DESCRIPTORS = 16;
// While out of descriptors, how often the server tries again besides at
// each connection's close.
constexpr int RESUME_INTERVAL_MS = 500;

enum class Stage {
    Message,  // receiving the message
    Commit,   // answered "READY", waiting for the sender's commit
};

struct Connection {
    int fd = -1;
    Stage stage = Stage::Message;
    std::string received;
    // Bytes of the shared total set aside for this message, once its header
    // has told its length.
    std::size_t reserved = 0;
    HandOver handOver;  // the checked message, in the Commit stage
    std::unique_ptr<QSocketNotifier> notifier;
    std::unique_ptr<QTimer> patience;
};

struct Server {
    int listeningFd = -1;
    std::string folder;
    std::string dataFolder;
    std::unique_ptr<QSocketNotifier> notifier;
    std::map<int, std::unique_ptr<Connection>> connections;
    std::size_t reserved = 0;
    std::vector<int> reserve;  // descriptors on /dev/null; empty while out
    std::unique_ptr<QTimer> resume;
};

Server* server = nullptr;

void closeReserve()
{
    for (int fd : server->reserve)
        ::close(fd);
    server->reserve.clear();
}

// Holds the whole reserve, or none of it.
bool holdReserve()
{
    while (server->reserve.size() < size_t(RESERVE_DESCRIPTORS)) {
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            closeReserve();
            return false;
        }
        server->reserve.push_back(fd);
    }
    return true;
}

// Out of descriptors: the reserve goes to the rest of Quaverly and the
// listening socket is left alone (a waiting connection would wake the loop
// again at once). Launches meanwhile wait in the listening queue or, once
// it is full, are told to try again by their connect.
void stopAccepting()
{
    closeReserve();
    server->notifier->setEnabled(false);
    server->resume->start(RESUME_INTERVAL_MS);
}

void resumeAccepting()
{
    if (server->notifier->isEnabled() || !holdReserve())
        return;
    server->resume->stop();
    server->notifier->setEnabled(true);
}

// From a notifier's or the timer's signal, the sender goes once control is
// back in the event loop; outside one (at the end) at once.
void closeConnection(int fd, bool inSignal = true)
{
    const auto found = server->connections.find(fd);
    if (found == server->connections.end())
        return;
    Connection& connection = *found->second;
    connection.notifier->setEnabled(false);
    connection.patience->stop();
    if (inSignal) {
        connection.notifier.release()->deleteLater();
        connection.patience.release()->deleteLater();
    }
    server->reserved -= connection.reserved;
    ::close(fd);
    server->connections.erase(found);
    // A descriptor came free: a server that ran out may go on.
    if (inSignal)
        resumeAccepting();
}

// Whether the whole answer went out. An answer is a line on a connection
// whose sender has read every answer before it: it fits the socket buffer.
bool answer(int fd, HandOverReplyKind kind, const std::string& reason = {})
{
    const std::string reply = encodeHandOverReply(kind, reason);
    return ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT) == ssize_t(reply.size());
}

// The sender confirmed that it waits: the files are taken if, and only if,
// "ADDED" reaches it. A sender that gives up shuts its reading side first
// and then looks for "ADDED"; the send here fails once that side is shut,
// so either the sender finds "ADDED" and reports success, or the files are
// not taken. (Adding only queues the files for the main dialog, which may
// show a message box the sender need not wait for.)
void commit(int fd)
{
    const HandOver handOver = std::move(server->connections.at(fd)->handOver);
    const bool taken = answer(fd, HandOverReplyKind::Added);
    closeConnection(fd);
    if (!taken)
        return;
    if (!handOver.files.empty())
        addHandedOverFiles(handOver.files, handOver.playFirst);
    mediaRaise();
}

// A whole message arrived: check it and answer "READY", or refuse it.
// Whether the connection stays open.
bool checkMessage(Connection& connection)
{
    std::string reason;
    std::optional<HandOver> handOver = decodeHandOver(connection.received, reason);
    if (handOver && handOver->dataFolder != server->dataFolder) {
        handOver.reset();
        reason = "the files are meant for the Quaverly of another data folder";
    }
    connection.received = std::string();
    if (!handOver) {
        answer(connection.fd, HandOverReplyKind::Refused, reason);
        closeConnection(connection.fd);
        return false;
    }
    if (!answer(connection.fd, HandOverReplyKind::Ready)) {
        closeConnection(connection.fd);  // the sender is gone
        return false;
    }
    connection.handOver = std::move(*handOver);
    connection.stage = Stage::Commit;
    return true;
}

// How many bytes to read next: never past the end of the header, the
// message or the commit, so what a connection holds is what it may hold.
size_t bytesWanted(const Connection& connection)
{
    const size_t have = connection.received.size();
    if (connection.stage == Stage::Commit)
        return HAND_OVER_COMMIT.size() - have;
    if (connection.reserved == 0)
        return HAND_OVER_HEADER_LENGTH - have;
    return connection.reserved - have;
}

void readFrom(int fd)
{
    const auto found = server->connections.find(fd);
    if (found == server->connections.end())
        return;
    Connection& connection = *found->second;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, std::min(sizeof buffer, bytesWanted(connection)), MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (n <= 0) {
            // Cut off before the commit: nothing is taken.
            closeConnection(fd);
            return;
        }
        connection.received.append(buffer, size_t(n));
        if (connection.stage == Stage::Commit) {
            if (connection.received.compare(0, connection.received.size(), HAND_OVER_COMMIT, 0,
                                            connection.received.size()) != 0) {
                answer(fd, HandOverReplyKind::Refused, "not a commit");
                closeConnection(fd);
                return;
            }
            if (connection.received.size() == HAND_OVER_COMMIT.size()) {
                commit(fd);
                return;
            }
            continue;
        }
        std::string reason;
        switch (handOverFraming(connection.received, reason)) {
        case HandOverFraming::Refused:
            answer(fd, HandOverReplyKind::Refused, reason);
            closeConnection(fd);
            return;
        case HandOverFraming::NeedMore:
            if (connection.reserved == 0 && connection.received.size() == HAND_OVER_HEADER_LENGTH) {
                // The header tells the length: the message's bytes are set
                // aside now, or the sender is told to come back.
                const size_t length = handOverStatedLength(connection.received).value_or(0);
                if (server->reserved + length > MAX_BUFFERED_BYTES) {
                    answer(fd, HandOverReplyKind::Busy);
                    closeConnection(fd);
                    return;
                }
                connection.reserved = length;
                server->reserved += length;
                connection.received.reserve(length);
            }
            break;
        case HandOverFraming::Complete:
            if (!checkMessage(connection))
                return;
            break;
        }
    }
}

void acceptConnections()
{
    for (int accepted = 0; accepted < ACCEPTS_PER_TURN; ++accepted) {
        const int fd = ::accept4(server->listeningFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                stopAccepting();  // EMFILE, ENFILE, ENOBUFS: tried again later, not at once
            return;
        }
        // Only the user's own processes may hand files over.
        if (peerUid(fd) != long(::getuid())) {
            ::close(fd);
            continue;
        }
        if (server->connections.size() >= MAX_CONNECTIONS || server->reserved >= MAX_BUFFERED_BYTES) {
            answer(fd, HandOverReplyKind::Busy);
            ::close(fd);
            continue;
        }
        auto connection = std::make_unique<Connection>();
        connection->fd = fd;
        connection->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(connection->notifier.get(), &QSocketNotifier::activated,
                         [fd] { readFrom(fd); });
        connection->patience = std::make_unique<QTimer>();
        connection->patience->setSingleShot(true);
        QObject::connect(connection->patience.get(), &QTimer::timeout, [fd] { closeConnection(fd); });
        connection->patience->start(MESSAGE_PATIENCE_MS);
        server->connections.emplace(fd, std::move(connection));
        // A launch sends its message right after connecting: it is often
        // here already.
        readFrom(fd);
    }
}

}  // namespace

void startInstanceServer(int listeningFd, const std::string& folder, const std::string& dataFolder)
{
    if (server)
        return;
    server = new Server;
    server->listeningFd = listeningFd;
    server->folder = folder;
    server->dataFolder = dataFolder;
    // Accepted without blocking, however many are waiting.
    ::fcntl(listeningFd, F_SETFL, ::fcntl(listeningFd, F_GETFL) | O_NONBLOCK);
    server->notifier = std::make_unique<QSocketNotifier>(listeningFd, QSocketNotifier::Read);
    QObject::connect(server->notifier.get(), &QSocketNotifier::activated, [] { acceptConnections(); });
    server->resume = std::make_unique<QTimer>();
    QObject::connect(server->resume.get(), &QTimer::timeout, [] { resumeAccepting(); });
    if (!holdReserve())
        stopAccepting();
}

void stopInstanceServer()
{
    if (!server)
        return;
    while (!server->connections.empty())
        closeConnection(server->connections.begin()->first, false);
    server->notifier.reset();
    server->resume.reset();
    closeReserve();
    retireInstance(server->folder, server->dataFolder, [] { ::close(server->listeningFd); });
    delete server;
    server = nullptr;
}
