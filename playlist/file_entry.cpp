#include "playlist/file_entry.h"

#include "playlist/playlist_store.h"
#include "songdb/song_database.h"

AddResult addFileEntry(const std::string& directory, const std::string& fileName)
{
    if (AddResult check = checkEntryTexts(fileName, directory); check != AddResult::Added)
        return check;
    if (playlist.entryCount >= PLAYLIST_CAPACITY)
        return AddResult::PlaylistFull;
    return addEntry(fileName, lookupSongName(fileName), directory);
}
