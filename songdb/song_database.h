// The song-name database "quaverly.db" in the current directory: a text file
// of pairs of lines, a file name without its directory (the key) and the song
// name shown for it. Every call opens the file, scans it from the start and
// closes it; nothing is kept in memory between calls.
#pragma once

#include <string>

// The song name of the last pair whose key equals fileName byte for byte; an
// empty text when the database cannot be opened, is empty or holds no such
// pair. A key with no song line after it has an empty song name. At most 255
// characters. Never fails.
std::string lookupSongName(const std::string& fileName);

// Stores songName for fileName: every pair with that key gets the new song
// line in its place, or a new pair is appended when there is none. The whole
// database is written to "database.tmp", synced, and renamed over
// "quaverly.db" in one step, which also rewrites every line with CR LF.
// Returns 1 when the database was replaced. Returns 0, leaving "quaverly.db"
// exactly as it was and no "database.tmp" behind, when "quaverly.db" does not
// exist or cannot be opened for reading and writing (the database is never
// created here), when either text holds a line feed, a CR or a Ctrl-Z or is
// too long to be read back as one line, or when the new file cannot be
// written whole.
int updateSongName(const std::string& fileName, const std::string& songName);
