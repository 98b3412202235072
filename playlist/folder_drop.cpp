/*
 * Expands folders among the files to add into the audio files inside them, bounded by the
 * playlist's free room. A single folder for the media controls goes through the same expansion and
 * addFileEntries, and then its first added entry is selected.
 */
#include "playlist/folder_drop.h"

#include "playlist/folder_files.h"
#include "playlist/playlist_store.h"
#include "playlist/split_path.h"
#include "playlist/playlist_window.h"

#include <algorithm>

std::vector<FileToAdd> withFoldersOpened(const std::vector<FileToAdd>& files, EntryRefusals& refusals)
{
    std::vector<FileToAdd> opened;
    for (const FileToAdd& file : files) {
        const std::string path = file.directory + file.fileName;
        if (file.nameCut || !isFolder(path)) {
            opened.push_back(file);
            continue;
        }
        // No more of a folder is looked at than the list has room for.
        const int free = PLAYLIST_CAPACITY - playlist.entryCount - int(opened.size());
        FolderWalkControl control;
        control.room = std::size_t(std::max(free, 0));
        const AudioFiles inside = audioFilesInFolder(path, control);
        // A walk that stopped at the room is not reported as an empty folder, even when the room
        // was 0 and nothing was taken.
        if (inside.paths.empty() && !inside.restNotRead)
            refusals.noteEmptyFolder(path);
        if (inside.restNotRead)
            refusals.noteRestNotRead(path);
        for (const std::string& audio : inside.paths) {
            auto [directory, fileName] = splitPath(audio);
            opened.push_back({std::move(directory), std::move(fileName)});
        }
    }
    return opened;
}

std::optional<std::string> addFolderEntries(const std::string& path, EntryRefusals& refusals,
                                            std::uint64_t& firstEntryId)
{
    if (!isFolder(path))
        return std::nullopt;
    const auto [directory, fileName] = splitPath(path);
    const int first = playlist.entryCount;
    // Refusals are gathered separately so the returned message speaks only of this folder; they
    // are then merged into the caller's.
    EntryRefusals ours;
    addFileEntries(withFoldersOpened({{directory, fileName}}, ours), ours);
    refusals.merge(ours);
    if (playlist.entryCount == first)
        return ours.message();
    // first is the entry count before adding, so it is the index of the first new entry.
    firstEntryId = playlist.entryId[size_t(first)];
    WinSendMsg(hwndList, LM_SELECTITEM, MPFROMSHORT(USHORT(first)), MPFROMSHORT(TRUE));
    return std::string();
}
