#include "playlist/add_files.h"

#include "playlist/chosen_files.h"
#include "playlist/list_reading.h"
#include "playlist/split_path.h"

void addFiles(HWND owner)
{
    std::vector<FileToAdd> files;
    for (const std::string& path : chooseFiles(owner, FDS_OPEN_DIALOG | FDS_MULTIPLESEL, "Add file...", "*MP*")) {
        auto [directory, fileName] = splitPath(path);
        files.push_back({std::move(directory), std::move(fileName)});
    }
    // A file gone or unreadable since it was chosen is left out silently.
    queueFilesToAdd(owner, std::move(files), UnreadableFiles::LeftOut);
}
