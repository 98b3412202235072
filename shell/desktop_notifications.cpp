/*
 * Shows a notification per track over D-Bus without ever blocking, keeping at most one call in
 * flight. The first request is stored in waiting_ while GetCapabilities learns whether the body
 * may hold markup; the answer then sends the latest waiting request. Each Notify answer gives the
 * id that the next notification replaces. Requests arriving while a call is out overwrite
 * waiting_, so only the newest goes out once answered. A failed call forgets the id and the
 * capability, so the next track starts over with a question.
 */
#include "shell/desktop_notifications.h"

#include "facts/track_facts.h"
#include "player/display_text.h"
#include "resources/app_identity.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {
// The service name doubles as the interface name in callTo.
const QString SERVICE = QStringLiteral("org.freedesktop.Notifications");
const QString PATH = QStringLiteral("/org/freedesktop/Notifications");
const QString APP_NAME = QStringLiteral("Quaverly");
// The server's own display time.
constexpr int DEFAULT_EXPIRY = -1;
}  // namespace

DesktopNotifications::DesktopNotifications(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), bus_(bus)
{
}

void DesktopNotifications::notifyTrackStarted(const std::string& title, const std::string& artist,
                                              std::optional<std::chrono::milliseconds> length,
                                              const std::string& imageUrl)
{
    Request request{title, artist, length, imageUrl};
    // Three cases: a call is out, so wait (dropping any older waiting request); markup is still
    // unknown, so ask first; otherwise send now.
    if (inFlight_)
        waiting_ = std::move(request);
    else if (!bodyMarkup_)
        askCapabilities(request);
    else
        send(request);
}

QDBusMessage DesktopNotifications::callTo(const QString& method) const
{
    QDBusMessage call = QDBusMessage::createMethodCall(SERVICE, PATH, SERVICE, method);
    // No service is started for this: without one the bus answers with an
    // error at once.
    call.setAutoStartService(false);
    return call;
}

// The first request learns whether the body is read as markup, then goes out.
void DesktopNotifications::askCapabilities(const Request& request)
{
    waiting_ = request;
    // The watcher is parented to this object and is also deleted on its own answer.
    inFlight_ = new QDBusPendingCallWatcher(bus_.asyncCall(callTo(QStringLiteral("GetCapabilities"))), this);
    connect(inFlight_, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        const QDBusPendingReply<QStringList> reply = *call;
        call->deleteLater();
        // Cleared before sending, so the send can install the next watcher.
        inFlight_ = nullptr;
        if (reply.isError()) {
            waiting_.reset();  // no service: nothing is shown, and the next track asks again
            return;
        }
        bodyMarkup_ = reply.value().contains(QStringLiteral("body-markup"));
        // waiting_ may have been replaced while the question was out; the newest request is the
        // one sent.
        sendWaiting();
    });
}

void DesktopNotifications::send(const Request& request)
{
    QDBusMessage call = callTo(QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral(QUAVERLY_DESKTOP_ID));
    if (!request.imageUrl.empty())
        hints.insert(QStringLiteral("image-path"), QString::fromStdString(request.imageUrl));
    // Argument order of the Notify call: app name, id to replace (0 for a new one), icon, summary,
    // body, actions, hints, timeout.
    call << APP_NAME << lastId_ << QStringLiteral(QUAVERLY_DESKTOP_ID) << QString::fromStdString(request.title)
         << trackNotificationBody(request.artist, request.length, bodyMarkup_.value_or(false))
         << QStringList() << hints << DEFAULT_EXPIRY;
    inFlight_ = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(inFlight_, &QDBusPendingCallWatcher::finished, this, &DesktopNotifications::answered);
}

void DesktopNotifications::answered(QDBusPendingCallWatcher* call)
{
    const QDBusPendingReply<uint> reply = *call;
    call->deleteLater();
    inFlight_ = nullptr;
    if (reply.isError()) {
        // The service went away: a later one shows a new notification and is
        // asked what it reads.
        lastId_ = 0;
        bodyMarkup_.reset();
    } else {
        lastId_ = reply.value();
    }
    // The waiting request goes back through notifyTrackStarted, so after an error cleared
    // bodyMarkup_ it asks for the capabilities again before sending.
    if (waiting_) {
        const Request next = std::move(*waiting_);
        waiting_.reset();
        notifyTrackStarted(next.title, next.artist, next.length, next.imageUrl);
    }
}

void DesktopNotifications::sendWaiting()
{
    if (!waiting_)
        return;
    const Request next = std::move(*waiting_);
    waiting_.reset();
    send(next);
}

QString trackNotificationBody(const std::string& artist, std::optional<std::chrono::milliseconds> length,
                              bool markup)
{
    QStringList lines;
    if (!artist.empty()) {
        const QString text = QString::fromStdString(shownOutsideText(artist));
        // Escaped only for a markup-reading service: "A & B" goes out as "A &amp; B", otherwise as
        // is.
        lines << (markup ? text.toHtmlEscaped() : text);
    }
    if (length)
        lines << QString::fromStdString(formatDuration(*length));
    // With both parts the body is two lines; with neither it is empty, as for a failed track.
    return lines.join(QLatin1Char('\n'));
}
