#include "shell/instance_server.h"

#include "shell/hand_over_message.h"
#include "shell/main_dialog.h"
#include "shell/media_commands.h"
#include "shell/single_instance.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A sender has this long to deliver its message; one that stalls is cut off.
constexpr int MESSAGE_PATIENCE_MS = 5000;

struct Connection {
    int fd = -1;
    std::string received;
    std::unique_ptr<QSocketNotifier> notifier;
    std::unique_ptr<QTimer> patience;
};

struct Server {
    int listeningFd = -1;
    std::string folder;
    std::string dataFolder;
    std::unique_ptr<QSocketNotifier> notifier;
    std::map<int, std::unique_ptr<Connection>> connections;
};

Server* server = nullptr;

// From a notifier's or the timer's signal, the sender goes once control is
// back in the event loop; outside one (at the end) at once.
void closeConnection(int fd, bool inSignal = true)
{
    const auto found = server->connections.find(fd);
    if (found == server->connections.end())
        return;
    found->second->notifier->setEnabled(false);
    found->second->patience->stop();
    if (inSignal) {
        found->second->notifier.release()->deleteLater();
        found->second->patience.release()->deleteLater();
    }
    ::close(fd);
    server->connections.erase(found);
}

void answer(int fd, const std::string& refusal)
{
    const std::string reply = encodeHandOverReply(refusal);
    // The answer is a line on a fresh connection: it fits the socket buffer.
    [[maybe_unused]] ssize_t n = ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

// A whole message arrived: answer it, then let the main dialog add its
// files (a drop may show a message box, which the sender need not wait for).
void deliver(int fd, const std::string& bytes)
{
    std::string reason;
    const std::optional<HandOver> handOver = decodeHandOver(bytes, reason);
    if (handOver && handOver->dataFolder != server->dataFolder) {
        reason = "the files are meant for the Quaverly of another data folder";
        answer(fd, reason);
        closeConnection(fd);
        return;
    }
    answer(fd, handOver ? std::string() : reason);
    closeConnection(fd);
    if (!handOver)
        return;
    if (!handOver->files.empty())
        addHandedOverFiles(handOver->files, handOver->playFirst);
    mediaRaise();
}

void readFrom(int fd)
{
    const auto found = server->connections.find(fd);
    if (found == server->connections.end())
        return;
    Connection& connection = *found->second;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (n <= 0) {
            // Cut off before the message was whole: nothing is taken.
            closeConnection(fd);
            return;
        }
        connection.received.append(buffer, size_t(n));
        std::string reason;
        switch (handOverFraming(connection.received, reason)) {
        case HandOverFraming::NeedMore: break;
        case HandOverFraming::Refused:
            answer(fd, reason);
            closeConnection(fd);
            return;
        case HandOverFraming::Complete: {
            const std::string bytes = std::move(connection.received);
            deliver(fd, bytes);
            return;
        }
        }
    }
}

void acceptConnections()
{
    for (;;) {
        const int fd = ::accept4(server->listeningFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;  // EAGAIN: none left; other errors: tried again at the next wake
        }
        // Only the user's own processes may hand files over.
        if (peerUid(fd) != long(::getuid())) {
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
}

void stopInstanceServer()
{
    if (!server)
        return;
    while (!server->connections.empty())
        closeConnection(server->connections.begin()->first, false);
    server->notifier.reset();
    retireInstance(server->folder, server->dataFolder, [] { ::close(server->listeningFd); });
    delete server;
    server = nullptr;
}
