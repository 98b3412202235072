#include "facts/cover_art.h"

#include "facts/id3v2_picture_size.h"
#include "playlist/readable_file.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// How many tracks' answers the finder keeps.
constexpr std::size_t KNOWN_TRACKS = 16;

const char* const PICTURE_NAMES[] = {"cover", "folder", "front"};
const char* const PICTURE_ENDINGS[] = {".jpg", ".jpeg", ".png"};

// The file ending a picture's bytes call for; empty for anything but JPEG
// and PNG, which every desktop shows.
std::string endingOf(const std::string& bytes)
{
    if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xD8 && static_cast<unsigned char>(bytes[2]) == 0xFF)
        return ".jpg";
    if (bytes.size() >= 8 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n", 8) == 0)
        return ".png";
    return {};
}

// A whole regular file of at most limit bytes; nothing for anything else.
std::optional<std::string> readSmallFile(const std::string& path, std::uint64_t limit)
{
    if (!isReadableFile(path))
        return std::nullopt;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    std::optional<std::string> bytes;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && std::uint64_t(info.st_size) <= limit) {
        std::string data(size_t(info.st_size), '\0');
        size_t got = 0;
        while (got < data.size()) {
            const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
            if (n <= 0)
                break;
            got += size_t(n);
        }
        if (got == data.size())
            bytes = std::move(data);
    }
    ::close(fd);
    return bytes;
}

// The picture beside the track: the first of cover, folder and front (each
// ending tried in turn) that is a file.
std::optional<std::string> pictureBeside(const std::string& trackPath)
{
    const std::size_t slash = trackPath.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : trackPath.substr(0, slash + 1);
    for (const char* name : PICTURE_NAMES)
        for (const char* ending : PICTURE_ENDINGS)
            if (std::optional<std::string> bytes =
                    readSmallFile(folder + name + ending, MAX_COVER_PICTURE_BYTES))
                return bytes;
    return std::nullopt;
}

// The cache folder, made when missing, when it is a folder of this user's
// that no one else may enter (checked through the folder itself, never a link).
bool privateFolder(const std::string& folder)
{
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info {};
    const bool ok = fd >= 0 && ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
                    (info.st_mode & 077) == 0;
    if (fd >= 0)
        ::close(fd);
    return ok;
}

// Writes the picture under its name unless it is there; a picture already
// there is only marked as used now, so pruning keeps it.
bool keepPicture(const std::string& file, const std::string& bytes)
{
    if (::utimensat(AT_FDCWD, file.c_str(), nullptr, AT_SYMLINK_NOFOLLOW) == 0)
        return true;
    // Written under a name of its own, then renamed: a reader never meets
    // half a picture, and two writers of the same picture give the same file.
    const std::string temporary = file + ".part" + std::to_string(::getpid()) + "-" +
                                  std::to_string(reinterpret_cast<std::uintptr_t>(&bytes));
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n <= 0)
            break;
        written += size_t(n);
    }
    const bool whole = ::close(fd) == 0 && written == bytes.size();
    if (!whole || ::rename(temporary.c_str(), file.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

// Removes the oldest pictures until the cache is within its limits; the
// one just kept stays whatever its age.
void prune(const std::string& folder, const std::string& kept, const CoverCacheLimits& limits)
{
    struct Entry {
        std::string path;
        std::int64_t usedNs;
        std::uint64_t size;
    };
    std::vector<Entry> entries;
    std::uint64_t total = 0;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        const std::string path = folder + "/" + e->d_name;
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        entries.push_back({path, std::int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
                           std::uint64_t(info.st_size)});
        total += std::uint64_t(info.st_size);
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.usedNs < b.usedNs; });
    std::size_t count = entries.size();
    for (const Entry& e : entries) {
        if (total <= limits.maxBytes && count <= limits.maxFiles)
            break;
        if (e.path == kept)
            continue;
        if (::unlink(e.path.c_str()) == 0) {
            total -= e.size;
            --count;
        }
    }
}

}  // namespace

std::string coverCacheFolder(const char* xdgCacheHome, const char* home)
{
    if (xdgCacheHome && xdgCacheHome[0] == '/')
        return std::string(xdgCacheHome) + "/quaverly";
    if (home && home[0] == '/')
        return std::string(home) + "/.cache/quaverly";
    return {};
}

std::string coverArtFile(const std::string& trackPath, const std::string& cacheFolder, TagReader& tags,
                         const CoverCacheLimits& limits)
{
    if (cacheFolder.empty())
        return {};
    std::string bytes;
    // The tag's pictures are judged by their frame headers before TagLib
    // reads the tag, which it does whole.
    CoverPicture embedded;
    if (isReadableFile(trackPath) && !id3v2HasPictureOver(trackPath, MAX_COVER_PICTURE_BYTES) &&
        tags.readCover(trackPath, embedded) && embedded.data.size() <= MAX_COVER_PICTURE_BYTES &&
        !endingOf(embedded.data).empty())
        bytes = std::move(embedded.data);
    else if (std::optional<std::string> beside = pictureBeside(trackPath); beside && !endingOf(*beside).empty())
        bytes = std::move(*beside);
    if (bytes.empty())
        return {};
    const std::string ending = endingOf(bytes);
    // The cache's parent (~/.cache) may be missing on a fresh account.
    if (const std::size_t slash = cacheFolder.rfind('/'); slash != std::string::npos && slash > 0)
        ::mkdir(cacheFolder.substr(0, slash).c_str(), 0700);
    if (!privateFolder(cacheFolder))
        return {};
    const QByteArray hash = QCryptographicHash::hash(QByteArrayView(bytes.data(), qsizetype(bytes.size())),
                                                     QCryptographicHash::Sha256)
                                .toHex();
    const std::string file = cacheFolder + "/" + hash.toStdString() + ending;
    if (!keepPicture(file, bytes))
        return {};
    prune(cacheFolder, file, limits);
    return file;
}

CoverArtFinder::CoverArtFinder(FindFunction find) : find_(std::move(find)), thread_([this] { run(); }) {}

CoverArtFinder::~CoverArtFinder()
{
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void CoverArtFinder::setOnFound(FoundCallback callback)
{
    std::lock_guard guard(callbackLock_);
    onFound_ = std::move(callback);
}

void CoverArtFinder::request(const std::string& trackPath)
{
    {
        std::lock_guard guard(lock_);
        for (const auto& [path, file] : known_)
            if (path == trackPath)
                return;
        wanted_ = trackPath;
    }
    changed_.notify_all();
}

std::optional<std::string> CoverArtFinder::cached(const std::string& trackPath) const
{
    std::lock_guard guard(lock_);
    for (const auto& [path, file] : known_)
        if (path == trackPath)
            return file;
    return std::nullopt;
}

std::string CoverArtFinder::findNow(const std::string& trackPath)
{
    if (std::optional<std::string> known = cached(trackPath))
        return *known;
    std::string file = find_(trackPath);
    // Not told: the caller announces the track with its cover next.
    store(trackPath, file, false);
    return file;
}

void CoverArtFinder::store(const std::string& trackPath, std::string file, bool tell)
{
    {
        std::lock_guard guard(lock_);
        std::erase_if(known_, [&](const auto& entry) { return entry.first == trackPath; });
        known_.emplace_back(trackPath, std::move(file));
        if (known_.size() > KNOWN_TRACKS)
            known_.pop_front();
    }
    if (!tell)
        return;
    std::lock_guard guard(callbackLock_);
    if (onFound_)
        onFound_(trackPath);
}

void CoverArtFinder::run()
{
    for (;;) {
        std::string trackPath;
        {
            std::unique_lock guard(lock_);
            changed_.wait(guard, [this] { return stopping_ || wanted_; });
            if (stopping_)
                return;
            trackPath = std::move(*wanted_);
            wanted_.reset();
        }
        if (!cached(trackPath))
            store(trackPath, find_(trackPath), true);
    }
}

CoverArtFinder& coverArtFinder()
{
    static CoverArtFinder finder([folder = coverCacheFolder(std::getenv("XDG_CACHE_HOME"), std::getenv("HOME"))](
                                     const std::string& trackPath) {
        return coverArtFile(trackPath, folder, TagReader::program());
    });
    return finder;
}

namespace {
std::atomic<bool> g_coverArtWanted{false};
}  // namespace

void setCoverArtWanted(bool wanted)
{
    g_coverArtWanted = wanted;
}

bool coverArtWanted()
{
    return g_coverArtWanted;
}
