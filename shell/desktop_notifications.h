// A desktop notification when a track starts (org.freedesktop.Notifications),
// which screen readers speak. Every call is asynchronous: the window never
// waits for the notification service, and when none runs nothing is shown
// (the service is not started on demand either).
#pragma once

#include <QDBusConnection>
#include <QObject>

#include <chrono>
#include <optional>
#include <string>

class QDBusPendingCallWatcher;

class DesktopNotifications : public QObject {
    Q_OBJECT
public:
    // Notifies through bus, which must be connected (the session bus).
    explicit DesktopNotifications(const QDBusConnection& bus, QObject* parent = nullptr);

    // Shows the title as the summary and the artist and the length as the
    // body, with Quaverly's icon, in place of Quaverly's previous
    // notification. Returns at once; while an earlier notification is still
    // on its way only the latest request waits, and goes out when it is
    // answered (so it can replace the one just shown).
    // A track's cover, as a file: URL, goes with it as its image.
    void notifyTrackStarted(const std::string& title, const std::string& artist,
                            std::optional<std::chrono::milliseconds> length, const std::string& imageUrl = {});

    // Shows that a track could not be played, with the status line's text
    // as the summary and no body, in place of Quaverly's previous
    // notification (which announced the track as playing).
    void notifyTrackFailed(const std::string& text) { notifyTrackStarted(text, {}, std::nullopt); }

    // Whether a request is on its way to the service (tests).
    bool pending() const { return inFlight_ != nullptr; }

private:
    struct Request {
        std::string title;
        std::string artist;
        std::optional<std::chrono::milliseconds> length;
        std::string imageUrl;
    };
    QDBusMessage callTo(const QString& method) const;
    void send(const Request& request);
    void askCapabilities(const Request& request);
    void answered(QDBusPendingCallWatcher* call);
    void sendWaiting();

    QDBusConnection bus_;
    uint lastId_ = 0;                   // Quaverly's notification shown last; 0 for none
    std::optional<bool> bodyMarkup_;    // the service reads the body as markup; unknown until asked
    QDBusPendingCallWatcher* inFlight_ = nullptr;
    std::optional<Request> waiting_;
};

// The body of a track's notification: the artist and the length on their
// own lines, each left out when not known; the artist shown as an outside
// text (display_text.h), escaped for a service that reads the body as
// markup.
QString trackNotificationBody(const std::string& artist, std::optional<std::chrono::milliseconds> length,
                              bool markup);
