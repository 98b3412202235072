// Pausing the track that plays, for any player: the current session's whole
// process group is stopped where it stands and continued later. The track
// is neither over nor lost meanwhile; the worker's wait simply goes on.
#pragma once

#include <string>

// Whether the current session is paused. Main thread.
bool trackPaused();

// Pauses the current session and marks the status line; false when nothing
// plays that could be paused (no session, or it has ended). Pausing a paused
// track changes nothing and answers true. Main thread.
bool pauseTrack();

// Continues the paused session and puts the playing text back; false when
// nothing was paused. Main thread.
bool resumeTrack();

// The current session is about to be stopped or replaced (Stop, Next, Prev,
// a new play, closing): the pause is forgotten and the playing text put back.
// Stopping continues the group itself, so it can act on its SIGTERM.
void forgetPause();

// The status line while paused: "Paused: " and the playing text.
std::string pausedText(const std::string& playingText);
