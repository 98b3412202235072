// The song-name database "quaverly.db" in the current directory: a text file
// of pairs of lines, a file name without its directory (the key) and the song
// name shown for it. Every call opens the file, scans it from the start and
// closes it; nothing is kept in memory between calls.
//
// What a file means is what the lookup reads from it: lines read with the
// limit 256, so a line of 255 characters or more comes in pieces of at most
// 255, each taken as a line of its own; CR bytes dropped; a Ctrl-Z ends the
// file; a key with no song line after it has an empty song name. An update
// keeps that meaning for every key it does not store.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

// The song name of the last pair whose key equals fileName byte for byte; an
// empty text when the database cannot be opened, is empty or holds no such
// pair. At most 255 characters. Never fails.
std::string lookupSongName(const std::string& fileName);

// Song names by file name, as lookupSongName gives each.
using SongNames = std::unordered_map<std::string, std::string>;

// The song names of many files from one scan of the database: what a load,
// a drop or Add file(s) uses, so adding n files reads the database once.
// Every file name asked for is in the result; the last matching pair wins.
SongNames lookupSongNames(const std::vector<std::string>& fileNames);

enum class SongStoreOutcome {
    Stored,      // the database was replaced with the new song name in it
    NoDatabase,  // there is no "quaverly.db": the user keeps no song names
    Unstorable,  // a text holds a line feed, CR, Ctrl-Z or NUL, or is too long
    Failed,      // the database exists but could not be replaced
};

struct SongStoreResult {
    SongStoreOutcome outcome = SongStoreOutcome::Failed;
    std::string reason;  // for Failed: why, as a short text
};

// Stores songName for fileName. Every pair with that key gets the new song
// line in its place, or a new pair is appended when there is none; every
// other byte that the lookup reads keeps its meaning, so every other key's
// lookup is the same afterwards, whatever the file holds. The file is
// normalised where that cannot change a lookup: line ends become CR LF, CR
// bytes elsewhere are dropped, and everything from a Ctrl-Z on is gone. The
// new contents are written beside the database and renamed over it in one
// step (crt::replaceFileContents); on any outcome but Stored "quaverly.db"
// stays byte for byte as it was and no other file is left behind. The
// database is never created here.
SongStoreResult storeInSongDatabase(const std::string& fileName, const std::string& songName);

// storeInSongDatabase's outcome as a number: 1 when the database was replaced, 0
// otherwise.
int updateSongName(const std::string& fileName, const std::string& songName);
