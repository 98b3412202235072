#include "playlist/folder_files.h"

#include "playlist/readable_file.h"

#include <QFile>
#include <QMimeDatabase>

#include <algorithm>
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
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return isAudioType(types.mimeTypeForFileNameAndData(QFile::decodeName(name.c_str()), &file));
}

using FolderId = std::pair<dev_t, ino_t>;

void collect(const QMimeDatabase& types, const std::string& folder, std::set<FolderId>& walked,
             std::vector<std::string>& files)
{
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !walked.insert({info.st_dev, info.st_ino}).second)
        return;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    const std::string prefix = folder.back() == '/' ? folder : folder + "/";
    for (const std::string& name : names) {
        const std::string path = prefix + name;
        if (isFolder(path))
            collect(types, path, walked, files);
        else if (isAudioFile(types, path, name))
            files.push_back(path);
    }
}

}  // namespace

bool isFolder(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::vector<std::string> audioFilesInFolder(const std::string& folder)
{
    const QMimeDatabase types;
    std::set<FolderId> walked;
    std::vector<std::string> files;
    if (!folder.empty())
        collect(types, folder, walked, files);
    return files;
}
