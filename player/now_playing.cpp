/*
 * Keeps the track last announced as started, copied from its playlist entry, for the media
 * controls to read.
 */
#include "player/now_playing.h"

#include "player/track_pause.h"
#include "playlist/playlist.h"

namespace {
NowPlaying g_nowPlaying;  // main thread only
}  // namespace

void noteTrackStarted(int index)
{
    forgetPause();
    // Reset first, so an index with no entry leaves every field at its default.
    g_nowPlaying = NowPlaying{};
    if (std::optional<PlaylistEntry> entry = entrySnapshot(index)) {
        g_nowPlaying.index = index;
        g_nowPlaying.fileName = entry->fileName;
        g_nowPlaying.songName = entry->songName;
        g_nowPlaying.fullPath = entry->fullPath();
    }
}

const NowPlaying& nowPlaying()
{
    return g_nowPlaying;
}
