// Everything that plays: the selected file alone, the whole list on the
// play-all worker, Next, Prev and Stop. One player plays at a time: starting
// either kind of play first ends what plays, worker and session alike.
#pragma once

#include "platform/os2def.h"
#include "player/playback_state.h"

#include <string>

// The message the worker sends the main dialog before each track; the low
// 16 bits of the first parameter carry the entry index.
inline constexpr ULONG WM_TRACKSTARTED = 0x1000;  // WM_USER + 0

// The main dialog's and the playlist window's commands; main thread.
void playList();
void stopPlayback();
void nextTrack();
void previousTrack();
void playSelectedFile();
void stopSelectedFile();

// Ends whatever plays: the play-all worker where it stands, and the current
// session. Leaves the buttons and the status line as they are.
void endAllPlaying();

// WM_TRACKSTARTED: beeps and shows the playing text of the entry; answers 0.
MRESULT onTrackStarted(int index);

// The play-all worker's thread procedure; the parameter is not used.
void playAllWorker(ULONG);

// The status text for entry index: "Playing \"FILE\" (SONG)..." or
// "Playing \"FILE\"..."; empty when no entry is there. Main thread.
std::string playingText(int index);
