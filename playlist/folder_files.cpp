#include "playlist/folder_files.h"

#include "playlist/readable_file.h"

#include <QFile>
#include <QMimeDatabase>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Playlist types, some of them under audio/, that are not audio.
constexpr const char* PLAYLIST_TYPES[] = {
    "audio/x-mpegurl", "application/vnd.apple.mpegurl", "audio/x-scpls", "audio/x-ms-asx",
    "audio/x-iriver-pla", "application/xspf+xml", "text/plain",
};

bool isAudioType(const QMimeType& type)
{
    // A type that is, or inherits, any listed playlist type is refused even though its name starts
    // with audio/.
    if (!type.name().startsWith(QLatin1String("audio/")))
        return false;
    for (const char* playlist : PLAYLIST_TYPES)
        if (type.inherits(QLatin1String(playlist)))
            return false;
    return true;
}

// Opened by its bytes (a name need not be valid in any encoding) and without
// blocking on a FIFO; the content is read only where the name does not
// decide the type.
bool isAudioFile(const QMimeDatabase& types, const std::string& path, const std::string& name)
{
    const int fd = openReadableFile(path);
    if (fd < 0)
        return false;
    QFile file;
    // With AutoCloseHandle the QFile closes fd when it is destroyed; fd is closed here only when
    // open fails.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return isAudioType(types.mimeTypeForFileNameAndData(QFile::decodeName(name.c_str()), &file));
}

using FolderId = std::pair<dev_t, ino_t>;

struct Walk {
    const QMimeDatabase& types;
    const FolderWalkControl& control;
    std::set<FolderId> walked;
    AudioFiles found;

    // Compares against room, so a room of 0 stops the walk before any name is looked at.
    bool full() const { return found.paths.size() >= control.room; }
    bool stop()
    {
        if (control.stopAsked && control.stopAsked())
            found.cancelled = true;
        return found.cancelled || full();
    }
};

void collect(Walk& walk, const std::string& folder)
{
    struct stat info {};
    // The device and inode pair identifies a folder after symbolic links are followed. A pair seen
    // before ends the call, so a link loop is walked only once.
    if (::stat(folder.c_str(), &info) != 0 || !walk.walked.insert({info.st_dev, info.st_ino}).second)
        return;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
            names.emplace_back(name);
        // The stop check runs whenever the name count is a multiple of 4096, zero included. A
        // break for a full room leaves cancelled false, so the names read so far are still walked
        // and the first of them then sets restNotRead.
        if ((names.size() & 0xFFF) == 0 && walk.stop())
            break;  // cancelled while listing a large folder
    }
    ::closedir(dir);
    if (walk.found.cancelled)
        return;
    std::sort(names.begin(), names.end());
    const std::string prefix = folder.back() == '/' ? folder : folder + "/";
    for (const std::string& name : names) {
        if (walk.stop()) {
            walk.found.restNotRead = !walk.found.cancelled;
            return;
        }
        const std::string path = prefix + name;
        // isFolder follows symbolic links, so a link to a folder is descended into, with the inode
        // check above keeping it from repeating.
        if (isFolder(path)) {
            collect(walk, path);
        } else if (isAudioFile(walk.types, path, name) &&
                   (!walk.control.takesSlot || walk.control.takesSlot(path))) {
            walk.found.paths.push_back(path);
            if (walk.control.progress)
                walk.control.progress->store(int(walk.found.paths.size()), std::memory_order_relaxed);
        }
    }
}

}  // namespace

bool isFolder(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

AudioFiles audioFilesInFolder(const std::string& folder, const FolderWalkControl& control)
{
    const QMimeDatabase types;
    Walk walk{types, control, {}, {}};
    // An empty folder name yields no files rather than a walk of anything.
    if (!folder.empty())
        collect(walk, folder);
    return std::move(walk.found);
}

std::vector<std::string> audioFilesInFolder(const std::string& folder)
{
    return audioFilesInFolder(folder, FolderWalkControl{}).paths;
}
