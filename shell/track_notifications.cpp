#include "shell/track_notifications.h"

#include "player/media_state.h"
#include "shell/desktop_notifications.h"

#include <QCoreApplication>

#include <memory>
#include <optional>

std::string notificationTitle(const NowPlaying& track)
{
    if (!track.songName.empty())
        return track.songName;
    return track.facts.title.empty() ? track.fileName : track.facts.title;
}

void startTrackNotifications(const QDBusConnection& bus)
{
    auto* notifications = new DesktopNotifications(bus, qApp);
    // A track starts when its player does: the record's start time is new.
    // A pause keeps it; a replay of the same entry brings another.
    auto announced = std::make_shared<std::optional<PlayClock::time_point>>();
    subscribeTransport([notifications, announced](const TransportState& state) {
        if (!state.time.started || state.time.started == *announced)
            return;
        *announced = state.time.started;
        notifications->notifyTrackStarted(notificationTitle(state.track), state.track.facts.artist,
                                          state.track.facts.length);
    });
}
