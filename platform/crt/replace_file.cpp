#include "platform/crt/replace_file.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace crt {

namespace {

std::atomic<void (*)(ReplaceStep)> g_atStep{nullptr};
std::atomic<bool> g_namedFilesOnly{false};

// Numbers the new files of this process; replaces may run on any thread.
std::atomic<unsigned> g_counter{0};

constexpr const char* kSavingMark = ".saving-";
// As many links as the kernel follows in one path.
constexpr int kMaxLinks = 40;

void reached(ReplaceStep step)
{
    if (auto* hook = g_atStep.load())
        hook(step);
}

// The directory part of a path with its "/"; empty for a bare name.
std::string directoryPart(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string openableDirectory(const std::string& directory)
{
    return directory.empty() ? std::string(".") : directory;
}

// The file a replace writes: `path`, or the end of its chain of symbolic
// links, which need not exist yet. Returns 0, or ELOOP for a chain that
// does not end (or an error reading a link).
int fileToReplace(const std::string& path, std::string& target)
{
    target = path;
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return 0;  // a file, a new name, or an error the replace meets itself
        if (hops == kMaxLinks)
            return ELOOP;
        char link[PATH_MAX];
        const ssize_t n = ::readlink(target.c_str(), link, sizeof link);
        if (n < 0)
            return errno;
        if (std::size_t(n) == sizeof link)
            return ENAMETOOLONG;
        const std::string next(link, std::size_t(n));
        target = next.starts_with('/') ? next : directoryPart(target) + next;
    }
}

// A descriptor of a new, empty file in the directory with no name at all;
// -1 with errno set. ENOTSUP and the like: the file system has no such files.
int createUnnamedFile(const std::string& directory)
{
    if (g_namedFilesOnly.load()) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return ::open(openableDirectory(directory).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
}

bool unnamedFilesUnsupported(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

std::string savingName(const std::string& directory, const std::string& base)
{
    return directory + "." + base + kSavingMark + std::to_string(::getpid()) + "-" +
           std::to_string(g_counter.fetch_add(1) + 1);
}

// A new file with a name in another folder than the current one, which
// start-up cleans, is pointed to from the current folder for as long as it
// has its name: a symbolic link ".quaverly.saving-<pid>-<n>" to it, so that
// the next start finds it wherever it was left. Best effort: without the
// link the save goes on as it would.
class PointerFromCurrentFolder {
public:
    explicit PointerFromCurrentFolder(const std::string& directory)
    {
        struct stat here {}, there {};
        needed_ = ::stat(".", &here) == 0 && ::stat(openableDirectory(directory).c_str(), &there) == 0 &&
                  (here.st_dev != there.st_dev || here.st_ino != there.st_ino);
    }
    ~PointerFromCurrentFolder() { clear(); }
    PointerFromCurrentFolder(const PointerFromCurrentFolder&) = delete;
    PointerFromCurrentFolder& operator=(const PointerFromCurrentFolder&) = delete;

    // Points to the name the new file is about to get.
    void pointTo(const std::string& newFile)
    {
        clear();
        if (!needed_)
            return;
        std::error_code ec;
        const std::string absolute = std::filesystem::absolute(newFile, ec).string();
        if (ec)
            return;
        const std::string name = savingName("", "quaverly");
        if (::symlink(absolute.c_str(), name.c_str()) == 0)
            link_ = name;
    }

    void clear()
    {
        if (!link_.empty())
            ::unlink(link_.c_str());
        link_.clear();
    }

private:
    bool needed_ = false;
    std::string link_;
};

// Creates a new empty file under a ".saving" name no one uses; returns its
// descriptor and name, or -1 with errno set.
int createNamedFile(const std::string& directory, const std::string& base, std::string& name,
                    PointerFromCurrentFolder& pointer)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = savingName(directory, base);
        pointer.pointTo(name);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Gives the unnamed file behind fd a ".saving" name no one uses; 0 or errno.
int nameUnnamedFile(int fd, const std::string& directory, const std::string& base, std::string& name,
                    PointerFromCurrentFolder& pointer)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = savingName(directory, base);
        pointer.pointTo(name);
        // Through /proc as anyone may; without /proc, the empty path needs a
        // capability that root has.
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
            (errno != EEXIST && ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0))
            return 0;
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

void syncDirectory(const std::string& directory)
{
    const int fd = ::open(openableDirectory(directory).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The process id in a name ".<base>.saving-<pid>-<n>"; 0 when the name is
// not of that form.
pid_t savingProcess(std::string_view name)
{
    if (!name.starts_with('.'))
        return 0;
    const auto mark = name.rfind(kSavingMark);
    if (mark == std::string_view::npos || mark < 2)
        return 0;
    std::string_view rest = name.substr(mark + std::strlen(kSavingMark));
    const auto dash = rest.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash > 9 || dash + 1 == rest.size())
        return 0;
    auto digits = [](std::string_view text) {
        return text.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (!digits(rest.substr(0, dash)) || !digits(rest.substr(dash + 1)))
        return 0;
    return pid_t(std::stol(std::string(rest.substr(0, dash))));
}

bool processRuns(pid_t pid)
{
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

// Removes the new file at (dirFd, name) when it is a regular file of this
// user's on which no one holds the lock; true when it was removed.
bool removeIfAbandoned(int dirFd, const char* name)
{
    const int fd = ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    const bool removed = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                         ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlinkat(dirFd, name, 0) == 0;
    ::close(fd);
    return removed;
}

}  // namespace

int replaceFileContents(const std::string& path, const ContentsWriter& writeContents)
{
    std::string target;
    if (const int error = fileToReplace(path, target); error != 0)
        return error;
    const std::string directory = directoryPart(target);
    const std::string base = target.substr(directory.size());

    std::string name;  // the new file's name; empty while it has none
    PointerFromCurrentFolder pointer(directory);
    int fd = createUnnamedFile(directory);
    if (fd < 0) {
        if (!unnamedFilesUnsupported(errno))
            return errno != 0 ? errno : EIO;
        fd = createNamedFile(directory, base, name, pointer);
        if (fd < 0)
            return errno != 0 ? errno : EIO;
    }
    // The lock tells start-up cleaning that this file's process still saves.
    ::flock(fd, LOCK_EX);
    // The stream owns fd; `kept` holds the file (and its lock) until the end.
    const int kept = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    auto fail = [&](int error) {
        if (!name.empty())
            ::unlink(name.c_str());
        if (kept >= 0)
            ::close(kept);
        return error != 0 ? error : EIO;
    };
    if (kept < 0) {
        const int error = errno;
        ::close(fd);
        return fail(error);
    }
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(fd, old.st_mode & 07777);
    auto stream = TextStream::adopt(fd, OpenMode::Write);
    if (!stream) {
        const int error = errno;
        ::close(fd);
        return fail(error);
    }
    reached(ReplaceStep::Created);

    const bool written = writeContents(*stream);
    reached(ReplaceStep::Written);
    if (stream->error() != 0)
        return fail(stream->error());
    if (!written)
        return fail(EIO);
    if (!stream->flushAndSync() || !stream->close())
        return fail(stream->error());
    reached(ReplaceStep::Synced);

    if (name.empty())
        if (const int error = nameUnnamedFile(kept, directory, base, name, pointer); error != 0)
            return fail(error);
    reached(ReplaceStep::Named);
    if (std::rename(name.c_str(), target.c_str()) != 0)
        return fail(errno);
    pointer.clear();
    reached(ReplaceStep::Replaced);
    ::close(kept);
    syncDirectory(directory);
    return 0;
}

void removeAbandonedSaves(const std::string& directory)
{
    DIR* dir = ::opendir(openableDirectory(directory).c_str());
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t pid = savingProcess(entry->d_name);
        if (pid <= 0 || (pid != ::getpid() && processRuns(pid)))
            continue;
        struct stat st {};
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_uid != ::geteuid())
            continue;
        if (S_ISREG(st.st_mode)) {
            removeIfAbandoned(dirFd, entry->d_name);
            continue;
        }
        if (!S_ISLNK(st.st_mode))
            continue;
        // A pointer to a new file in another folder: that file goes when it
        // is of the same process and abandoned, then the pointer.
        char link[PATH_MAX];
        const ssize_t n = ::readlinkat(dirFd, entry->d_name, link, sizeof link - 1);
        if (n <= 0 || link[0] != '/')
            continue;
        link[n] = '\0';
        const char* slash = std::strrchr(link, '/');
        if (savingProcess(slash + 1) != pid)
            continue;
        struct stat pointed {};
        if (::lstat(link, &pointed) != 0 || removeIfAbandoned(AT_FDCWD, link))
            ::unlinkat(dirFd, entry->d_name, 0);
    }
    ::closedir(dir);
}

std::string errorText(int error)
{
    return std::strerror(error);
}

void setReplaceTestHooks(const ReplaceTestHooks& hooks)
{
    g_atStep = hooks.atStep;
    g_namedFilesOnly = hooks.namedFilesOnly;
}

}  // namespace crt
