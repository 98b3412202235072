/*
 * Builds the status text for playlist entry index, naming the file and, when the entry has one,
 * its song name; an index outside the list gives an empty text.
 */
#include "player/playback.h"

#include "playlist/playlist.h"
#include "resources/texts.h"

std::string playingText(int index)
{
    if (index < 0 || index >= playlist.entryCount)
        return {};
    const std::string& file = playlist.fileName[size_t(index)];
    const std::string& song = playlist.songName[size_t(index)];
    if (song.empty())
        return fillIn(localText(QT_TRANSLATE_NOOP("Quaverly", "Playing \"%1\"...")), {file});
    return fillIn(localText(QT_TRANSLATE_NOOP("Quaverly", "Playing \"%1\" (%2)...")), {file, song});
}
