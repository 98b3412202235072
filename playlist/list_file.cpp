#include "playlist/list_file.h"

#include "platform/crt/replace_file.h"
#include "playlist/m3u_format.h"
#include "playlist/playlist_file_format.h"
#include "playlist/pls_format.h"
#include "playlist/readable_file.h"
#include "playlist/xspf_format.h"

#include <QFile>
#include <QXmlStreamReader>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <unistd.h>

namespace {

// The most of an XSPF list that is read. The XML reader holds a token whole
// until it ends, so a list with one enormous element would otherwise cost
// memory in its size; a hundred tracks take a few kilobytes.
constexpr qint64 XSPF_READ_LIMIT = 8 * 1024 * 1024;

// A file seen through a limit: its first bytes up to the limit, then an end.
class LimitedDevice : public QIODevice {
public:
    LimitedDevice(QIODevice& inner, qint64 limit) : inner_(inner), left_(limit) {}
    // Set once a read past the limit found the file going on.
    const bool* cut() const { return &cut_; }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 size) override
    {
        if (left_ <= 0) {
            // More was asked for than the limit lets through: cut, unless
            // the file itself has ended there.
            char probe;
            cut_ = cut_ || inner_.read(&probe, 1) == 1;
            return -1;
        }
        const qint64 got = inner_.read(data, std::min(size, left_));
        if (got > 0)
            left_ -= got;
        return got;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QIODevice& inner_;
    qint64 left_;
    bool cut_ = false;
};

// Enough of a file's start to know its format: the first line of an M3U or
// PLS list, the XML declaration, comments and root element of an XSPF list.
constexpr size_t FORMAT_PROBE_SIZE = 4096;

// Closes the descriptor it holds unless it was handed on.
struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Reads up to `limit` bytes of the file's start.
bool readStart(int fd, std::string& bytes, size_t limit)
{
    bytes.resize(limit);
    size_t have = 0;
    while (have < limit) {
        const ssize_t n = ::read(fd, bytes.data() + have, limit - have);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        have += size_t(n);
    }
    bytes.resize(have);
    return true;
}

}  // namespace

ListedEntries listFromBytes(ListFormat format, std::string_view bytes, const ListPlace& place,
                            bool latin1Fallback)
{
    switch (format) {
    case ListFormat::M3u: return readM3u(bytes, place, latin1Fallback);
    case ListFormat::Pls: return readPls(bytes, place);
    case ListFormat::Xspf: return readXspf(bytes, place);
    case ListFormat::Own: break;
    }
    return {};
}

std::optional<ListedEntries> readListFile(const std::string& path)
{
    return readListFile(path, {});
}

std::optional<ListedEntries> readListFile(const std::string& path, const ListReadControl& control)
{
    // Opened without blocking (a FIFO with no writer would hang Load list
    // for good), and only a regular file: a FIFO, a device or a folder is a
    // list that cannot be opened.
    Descriptor file{openReadableFile(path)};
    if (file.fd < 0)
        return std::nullopt;
    std::string start;
    if (!readStart(file.fd, start, FORMAT_PROBE_SIZE))
        return std::nullopt;
    const ListFormat format = formatForReading(path, start);
    // Every format is read again from the start, a chunk at a time.
    if (::lseek(file.fd, 0, SEEK_SET) != 0)
        return std::nullopt;
    if (format == ListFormat::Own) {
        // Read as it always was, through the text stream's line rules, from
        // the file that was opened and looked at.
        auto stream = crt::TextStream::adopt(file.fd, crt::OpenMode::Read);
        if (!stream)
            return std::nullopt;
        file.fd = -1;  // the stream's now
        PlaylistFileContents contents = readPlaylistStream(*stream, control);
        ListedEntries listed;
        listed.entries.reserve(contents.paths.size());
        for (std::string& line : contents.paths)
            listed.entries.push_back({std::move(line), {}, -1});
        listed.skippedLines = contents.skippedLines;
        listed.restNotRead = contents.restNotRead;
        listed.cancelled = contents.cancelled;
        return listed;
    }
    if (format == ListFormat::Xspf) {
        QFile device;
        if (!device.open(file.fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
            return std::nullopt;
        file.fd = -1;  // the device's now
        LimitedDevice limited(device, XSPF_READ_LIMIT);
        limited.open(QIODevice::ReadOnly);
        QXmlStreamReader xml(&limited);
        return readXspf(xml, placeOnDisk(path), control, limited.cut());
    }
    ChunkedLines lines = ChunkedLines::ofFile(file.fd, control.stopAsked);
    ListedEntries listed = format == ListFormat::M3u
                               ? readM3u(lines, placeOnDisk(path), lowerExtension(path) == "m3u", control)
                               : readPls(lines, placeOnDisk(path), control);
    if (lines.failed())
        return std::nullopt;
    // A stop may have ended the file early: what was read is not the list.
    if (control.stopAsked && control.stopAsked())
        listed.cancelled = true;
    return listed;
}

std::string listFileBytes(ListFormat format, const std::vector<ListedEntry>& entries,
                          const std::string& folder)
{
    switch (format) {
    case ListFormat::M3u: return writeM3u(entries, folder);
    case ListFormat::Pls: return writePls(entries, folder);
    case ListFormat::Xspf: return writeXspf(entries);
    case ListFormat::Own: break;
    }
    return {};
}

bool writeListFile(const std::string& path, const std::vector<ListedEntry>& entries,
                   std::string& errorText)
{
    const ListFormat format = formatForSaving(path);
    if (format == ListFormat::Own) {
        std::vector<std::string> paths;
        paths.reserve(entries.size());
        for (const ListedEntry& entry : entries)
            paths.push_back(entry.path);
        return writePlaylistFile(path, paths, errorText);
    }
    const std::string bytes = listFileBytes(format, entries, listFolder(path));
    const int error = crt::replaceFileContents(path, [&bytes](crt::TextStream& out) {
        return out.writeBytes(bytes);
    });
    if (error != 0)
        errorText = crt::errorText(error);
    return error == 0;
}
