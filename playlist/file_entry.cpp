#include "playlist/file_entry.h"

#include "playlist/playlist_store.h"
#include "songdb/song_database.h"

AddResult addFileEntry(const std::string& directory, const std::string& fileName)
{
    // Refused before the song database is read for it.
    if (AddResult check = checkEntryFits(playlist, fileName, directory); check != AddResult::Added)
        return check;
    return addEntry(fileName, lookupSongName(fileName), directory);
}
