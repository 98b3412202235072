// The name a playlist entry is shown by: in its list item, in the playing
// text and to the desktop's media controls.
#pragma once

#include "playlist/playlist.h"

#include <string>

// The song name stored in the database when there is one; else the title
// the playlist file it was loaded from gave it; else the name the file's
// tags give ("Artist – Title", or the title alone) once the track facts
// reader has read them; else the file name. Reads no file: the tag name
// comes from the reader's cache (trackFactsReader().cached()). For
// display: each outside text in it goes through shownOutsideText().
std::string shownName(const PlaylistEntry& entry);

// A loaded playlist file's title for an entry: a name to show, never a song
// name (those come only from the song database). Kept until the list is
// emptied. Main thread.
void setListTitle(std::uint64_t entryId, const std::string& title);
void forgetListTitles();

// The tag name of the file at fullPath from the reader's cache; empty when
// its tags give none or it has not been read yet.
std::string cachedTagName(const std::string& fullPath);
