// Adding one file to the playlist, the way a drop, Add file(s) and Load list
// all do it.
#pragma once

#include "playlist/playlist.h"

#include <string>

// Appends the file with the song name the database holds for its file name.
// A file the playlist cannot keep is refused before the database is read.
AddResult addFileEntry(const std::string& directory, const std::string& fileName);
