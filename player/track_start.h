// Starting one track's player with the driver its program calls for, and
// folding the driver's verdict into the session's end.
#pragma once

#include "player/player_command.h"
#include "player/player_driver_choice.h"
#include "player/player_session.h"

#include <string>

struct TrackStart {
    SessionStart session;  // rc NO_ERROR: a session runs
    DriverKind driver = DriverKind::Plain;
    // mpg123 with parameters that do not work with -R: the plain command plays.
    bool parametersRefused = false;
    // Not started, and why (the file cannot be found); session.rc is then
    // NO_ERROR and no session runs.
    std::string refusal;

    bool refused() const { return !refusal.empty(); }
    bool driven() const { return driver != DriverKind::Plain; }
};

// Checks that the track's file exists, starts its player (driven or plain)
// and, for a driven one, its driver, which tells the transport window of
// each new report. Any thread that may start a track.
TrackStart startTrack(const PlayerSettings& player, const PlaylistEntry& entry);

// After the session's end notice: for a driven session, its driver's verdict
// goes into the end, and the driver is let go. Any thread.
void completeSessionEnd(ULONG session, SessionEnd& end);

// The end a refused track is given, as though its player had ended.
SessionEnd refusedEnd(const std::string& refusal);
