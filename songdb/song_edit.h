// What the song editor does apart from its window: the scratch file through
// which the entry field's text reaches Ok, and storing an edited song name.
#pragma once

#include "songdb/song_database.h"

#include <optional>
#include <string>

// One line, the field's latest text; written at every change of the field.
inline constexpr const char* SONG_SCRATCH_FILE = "quaverly.$$$";

// Creates or empties the scratch file and writes the text as its one line.
// False when the file could not be created or written whole, with the errno
// value in *error when asked for.
bool writeSongScratch(const std::string& text, int* error = nullptr);

// The scratch file's first line (read with the limit 256, line feed
// removed); nothing when the file cannot be opened or is empty.
std::optional<std::string> readSongScratch();

// The entry a song editor shows, taken when the dialog opens.
struct SongEditTarget {
    int index = -1;          // -1: no entry
    std::string fileName;
    std::string songName;
    std::string fullPath;    // the file whose tags the editor may offer a name from
};

// The entry at index as it is now; a target with index -1 when none is there.
SongEditTarget songEditTargetAt(int index);

enum class SongEdit {
    Unchanged,     // the text equals the song name shown: nothing stored
    EntryChanged,  // entry and database have the new name; its list item must follow
    DatabaseOnly,  // the slot holds another file now: only the database has it
};

// Stores newName for the target's file: in the playlist entry (under
// playlistLock()) while its slot still holds that file, and in the song
// database, whose answer goes to *stored when asked for. Nothing is stored
// for a target with no entry.
SongEdit storeSongName(const SongEditTarget& target, const std::string& newName,
                       SongStoreResult* stored = nullptr);
