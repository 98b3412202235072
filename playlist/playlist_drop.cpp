#include "playlist/playlist_drop.h"

#include "playlist/list_reading.h"
#include "playlist/split_path.h"

#include <vector>

namespace {

// Large enough for any path of this system: a name is never cut to fit.
constexpr ULONG NAME_BUFFER_SIZE = 4096;

// The string's text; false when it filled the buffer and may have been cut.
bool queryWholeName(HSTR str, std::string& text)
{
    std::vector<char> buffer(NAME_BUFFER_SIZE);
    const ULONG length = DrgQueryStrName(str, NAME_BUFFER_SIZE, buffer.data());
    text.assign(buffer.data(), length);
    return length < NAME_BUFFER_SIZE - 1;
}

}  // namespace

bool isFileMechanism(const std::string& mechanismText)
{
    return mechanismText.find("DRM_OS2FILE") != std::string::npos;
}

void dropFiles(HWND owner, DRAGINFO* info)
{
    DrgAccessDraginfo(info);
    std::vector<FileToAdd> files;
    for (ULONG i = 0; i < info->cditem; ++i) {
        const DRAGITEM* item = DrgQueryDragitemPtr(info, i);
        if (!item)
            continue;
        std::string fileName, directory, mechanism;
        bool whole = queryWholeName(item->hstrSourceName, fileName);
        whole = queryWholeName(item->hstrContainerName, directory) && whole;
        queryWholeName(item->hstrRMF, mechanism);
        if (!isFileMechanism(mechanism))
            continue;
        // The entry's path is the directory followed directly by the name.
        if (!directory.empty() && directory.back() != '/')
            directory += '/';
        files.push_back({std::move(directory), std::move(fileName), !whole});
    }
    DrgFreeDraginfo(info);
    queueFilesToAdd(owner, std::move(files), UnreadableFiles::Added);
}

void addFilesAsDropped(HWND owner, const std::vector<std::string>& paths,
                       std::function<void(int firstAdded)> added)
{
    std::vector<FileToAdd> files;
    for (const std::string& path : paths) {
        auto [directory, fileName] = splitPath(path);
        files.push_back({std::move(directory), std::move(fileName)});
    }
    queueFilesToAdd(owner, std::move(files), UnreadableFiles::Told, std::move(added));
}
