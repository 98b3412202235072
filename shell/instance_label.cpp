/*
 * Tells instances apart by their data folders. otherRunningInstances counts the instance folder's
 * sockets that accept a connection. setInstanceLabel stores that count and a folder label once.
 * The title, identity and window offset are then all read from those two globals.
 */
#include "shell/instance_label.h"

#include "resources/texts.h"
#include "shell/single_instance.h"

#include <cstring>
#include <dirent.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int MOST_SOCKETS_LOOKED_AT = 64;
// Two other instances shift the window by 64 pixels.
constexpr int OFFSET_PER_INSTANCE = 32;
constexpr const char* SEPARATOR = " \u2014 ";  // an em dash between spaces

// Zero until setInstanceLabel runs, so an uninitialized process reports itself as the only one.
int g_others = 0;
std::string g_label;

bool endsWith(const std::string& text, const std::string& ending)
{
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// Whether a Quaverly listens on the socket. The connection is closed at
// once; the listener reads its end and closes it too.
bool listens(const std::string& path)
{
    sockaddr_un address{};
    // The path plus its NUL must fit sun_path; a longer path counts as nobody listening.
    if (path.size() >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    // The socket does not block, so connect never waits; any failure counts as nobody listening.
    const bool reached = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return reached;
}

}  // namespace

int otherRunningInstances(const std::string& instanceFolder, const std::string& dataFolder)
{
    DIR* folder = ::opendir(instanceFolder.c_str());
    if (!folder)
        return 0;
    const std::string own = instanceSocketName(dataFolder);
    int others = 0;
    int looked = 0;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        // Only names ending in ".socket" count toward the cap; "." and ".." and this folder's own
        // socket are skipped.
        if (!endsWith(name, ".socket") || name == own)
            continue;
        // The 65th candidate ends the scan, so the result is at most 64.
        if (++looked > MOST_SOCKETS_LOOKED_AT)
            break;
        if (listens(instanceFolder + "/" + name))
            ++others;
    }
    ::closedir(folder);
    return others;
}

std::string folderLabel(const std::string& dataFolder, const char* home)
{
    if (home && *home == '/') {
        std::string prefix = home;
        // Trailing slashes are trimmed but "/" itself stays: home "/home/u/" becomes "/home/u".
        while (prefix.size() > 1 && prefix.back() == '/')
            prefix.pop_back();
        if (dataFolder == prefix)
            return "~";
        // Matching prefix + "/" keeps home "/home/u" from claiming "/home/user2"; "/home/u/music"
        // becomes "~/music".
        if (dataFolder.compare(0, prefix.size() + 1, prefix + "/") == 0)
            return "~" + dataFolder.substr(prefix.size());
    }
    return dataFolder;
}

void setInstanceLabel(int othersRunning, const std::string& dataFolder)
{
    // A negative count is treated as none.
    g_others = othersRunning > 0 ? othersRunning : 0;
    g_label = folderLabel(dataFolder, std::getenv("HOME"));
}

std::string instanceWindowTitle()
{
    return g_others > 0 ? QUAVERLY_TITLE + std::string(SEPARATOR) + g_label : QUAVERLY_TITLE;
}

std::string instanceIdentity()
{
    return g_others > 0 ? "Quaverly" + std::string(SEPARATOR) + g_label : "Quaverly";
}

int instanceWindowOffset()
{
    return g_others * OFFSET_PER_INSTANCE;
}
