// The track whose playing text the status line shows last, for the
// desktop's media controls. Main thread.
#pragma once

#include "player/media_state.h"

// A track has started (a play-all's track notice, or Play this file): its
// texts are taken as they are now, and nothing counts as paused any more.
void noteTrackStarted(int index);

const NowPlaying& nowPlaying();
