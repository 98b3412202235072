#include "player/playback.h"

#include "playlist/playlist.h"

std::string playingText(int index)
{
    if (index < 0 || index >= playlist.entryCount)
        return {};
    const std::string& file = playlist.fileName[size_t(index)];
    const std::string& song = playlist.songName[size_t(index)];
    if (song.empty())
        return "Playing \"" + file + "\"...";
    return "Playing \"" + file + "\" (" + song + ")...";
}
