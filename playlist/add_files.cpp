#include "playlist/add_files.h"

#include "playlist/chosen_files.h"
#include "playlist/file_entry.h"
#include "playlist/playlist_store.h"
#include "playlist/readable_file.h"
#include "playlist/split_path.h"

void addFiles(HWND owner)
{
    std::vector<FileToAdd> files;
    for (const std::string& path : chooseFiles(owner, FDS_OPEN_DIALOG | FDS_MULTIPLESEL, "Add file...", "*MP*")) {
        if (!isReadableFile(path))
            continue;  // gone or unreadable since it was chosen: left out silently
        auto [directory, fileName] = splitPath(path);
        files.push_back({std::move(directory), std::move(fileName)});
    }
    EntryRefusals refusals;
    addFileEntries(files, refusals);
    refusals.show(owner);
}
