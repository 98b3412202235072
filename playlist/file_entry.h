// Adding files to the playlist, the way a drop, Add file(s), Load list and
// files named at start-up all do it.
#pragma once

#include "playlist/playlist.h"
#include "playlist/playlist_store.h"

#include <string>
#include <vector>

// Appends the file with the song name the database holds for its file name.
// A file the playlist cannot keep is refused before the database is read.
AddResult addFileEntry(const std::string& directory, const std::string& fileName);

// One file to add.
struct FileToAdd {
    std::string directory;  // ends with "/" (or is empty)
    std::string fileName;
    bool nameCut = false;   // the name came cut short: refused as too long
    std::string title{};    // a playlist file's title: shown when the database has no song name
};

// Adds the files in order, with the song names of one scan of the song
// database for all of them, so adding n files reads it once. A file the
// database names no song for shows its title, unless the title is only its
// file name again; the title never becomes its song name. Each file the
// playlist cannot take is noted in refusals with its full path; files refused
// for their texts are left out of the scan.
void addFileEntries(const std::vector<FileToAdd>& files, EntryRefusals& refusals);
