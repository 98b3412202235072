/*
 * Adds files through addEntry and checks each file first, so the song database is read only for
 * files that pass. The batch form collects the names that pass the text checks, then looks up all
 * their song names in one call.
 */
#include "playlist/file_entry.h"

#include "songdb/song_database.h"

AddResult addFileEntry(const std::string& directory, const std::string& fileName)
{
    // Refused before the song database is read for it.
    if (AddResult check = checkEntryFits(playlist, fileName, directory); check != AddResult::Added)
        return check;
    return addEntry(fileName, lookupSongName(fileName), directory);
}

void addFileEntries(const std::vector<FileToAdd>& files, EntryRefusals& refusals)
{
    auto textCheck = [](const FileToAdd& file) {
        // The same check runs in both loops, so every file that reaches songs.at was among the
        // names looked up.
        return file.nameCut ? AddResult::TextTooLong : checkEntryTexts(file.fileName, file.directory);
    };
    std::vector<std::string> names;
    for (const FileToAdd& file : files)
        if (textCheck(file) == AddResult::Added)
            names.push_back(file.fileName);
    // No lookup at all when every file was refused for its texts.
    const SongNames songs = names.empty() ? SongNames() : lookupSongNames(names);
    for (const FileToAdd& file : files) {
        AddResult result = textCheck(file);
        if (result == AddResult::Added) {
            const std::string& song = songs.at(file.fileName);
            // A list's title is shown, never kept as a song name.
            const bool useTitle = song.empty() && file.title != file.fileName;
            result = addEntry(file.fileName, song, file.directory, useTitle ? file.title : std::string());
        }
        refusals.note(result, file.directory + file.fileName);
    }
}
