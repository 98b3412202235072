// The desktop's view of track starts: a notification at each one, which
// screen readers speak.
#pragma once

#include "player/transport.h"

#include <QDBusConnection>

#include <string>

// The notification's title for a track: the song name from the database,
// else its tag title (the artist goes into the body), else the name it is
// shown by.
std::string notificationTitle(const NowPlaying& track);

// Main thread, once a session bus is connected: from now on each track
// whose player starts is announced once (not again after a pause), and a
// track whose player fails is announced again as failing.
void startTrackNotifications(const QDBusConnection& bus);
