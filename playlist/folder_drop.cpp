#include "playlist/folder_drop.h"

#include "playlist/folder_files.h"
#include "playlist/playlist_store.h"
#include "playlist/split_path.h"
#include "resources/resource_ids.h"
#include "shell/main_dialog.h"

std::vector<FileToAdd> withFoldersOpened(const std::vector<FileToAdd>& files, EntryRefusals& refusals)
{
    std::vector<FileToAdd> opened;
    for (const FileToAdd& file : files) {
        const std::string path = file.directory + file.fileName;
        if (file.nameCut || !isFolder(path)) {
            opened.push_back(file);
            continue;
        }
        const std::vector<std::string> inside = audioFilesInFolder(path);
        if (inside.empty())
            refusals.noteEmptyFolder(path);
        for (const std::string& audio : inside) {
            auto [directory, fileName] = splitPath(audio);
            opened.push_back({std::move(directory), std::move(fileName)});
        }
    }
    return opened;
}

std::optional<std::string> addFolderAndPlay(const std::string& path, EntryRefusals& refusals)
{
    if (!isFolder(path))
        return std::nullopt;
    const auto [directory, fileName] = splitPath(path);
    const int first = playlist.entryCount;
    addFileEntries(withFoldersOpened({{directory, fileName}}, refusals), refusals);
    if (playlist.entryCount > first) {
        WinSendDlgItemMsg(hwndMain, ID_PLAYLISTBOX, LM_SELECTITEM, MPFROMSHORT(USHORT(first)),
                          MPFROMSHORT(TRUE));
        WinSendMsg(hwndList, WM_COMMAND, MPFROMSHORT(MI_PLAYFILE), 0);
    }
    return refusals.empty() ? std::string() : refusals.message();
}
