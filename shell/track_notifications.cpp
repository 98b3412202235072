#include "shell/track_notifications.h"

#include "facts/cover_art.h"
#include "player/media_state.h"
#include "shell/desktop_notifications.h"

#include <QCoreApplication>

#include <memory>
#include <optional>

std::string notificationTitle(const NowPlaying& track)
{
    if (!track.songName.empty())
        return shownOutsideText(track.songName);
    return shownOutsideText(track.facts.title.empty() ? track.fileName : track.facts.title);
}

void startTrackNotifications(const QDBusConnection& bus)
{
    auto* notifications = new DesktopNotifications(bus, qApp);
    // A track starts when its player does: the record's start time is new.
    // A pause keeps it; a replay of the same entry brings another.
    auto announced = std::make_shared<std::optional<PlayClock::time_point>>();
    // A track whose player failed is announced as failing, once.
    auto failed = std::make_shared<std::optional<PlayerFailure>>();
    subscribeTransport([notifications, announced, failed](const TransportState& state) {
        if (state.failure != *failed) {
            *failed = state.failure;
            if (state.failure) {
                notifications->notifyTrackFailed(failureText(*state.failure));
                return;
            }
        }
        if (!state.time.started || state.time.started == *announced)
            return;
        *announced = state.time.started;
        // A play-all's worker found the cover before it announced the track.
        std::string imageUrl;
        if (coverArtWanted())
            if (std::optional<std::string> art = coverArtFinder().cached(state.track.fullPath); art && !art->empty())
                imageUrl = fileUrlFromPath(*art);
        notifications->notifyTrackStarted(notificationTitle(state.track), state.track.facts.artist,
                                          state.track.facts.length, imageUrl);
    });
}
