#include "playlist/list_file.h"

#include "platform/crt/replace_file.h"
#include "playlist/m3u_format.h"
#include "playlist/playlist_file_format.h"
#include "playlist/pls_format.h"
#include "playlist/readable_file.h"
#include "playlist/xspf_format.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <unistd.h>

namespace {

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

// Appends up to `limit` more bytes of the file, straight into the text and
// into the room reserved for it; false on a read error. `atEnd` is set when
// the file's end was met.
bool readMore(int fd, std::string& bytes, size_t limit, bool& atEnd)
{
    constexpr size_t STEP = 64 * 1024;  // for a file that grew since its size was taken
    while (limit > 0 && !atEnd) {
        const size_t had = bytes.size();
        const size_t wanted = std::min(limit, bytes.capacity() > had ? bytes.capacity() - had : STEP);
        bytes.resize(had + wanted);
        const ssize_t n = ::read(fd, bytes.data() + had, wanted);
        bytes.resize(had + size_t(std::max<ssize_t>(n, 0)));
        if (n < 0 && errno != EINTR)
            return false;
        if (n == 0)
            atEnd = true;
        if (n > 0)
            limit -= size_t(n);
    }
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
    // Opened without blocking (a FIFO with no writer would hang Load list
    // for good), and only a regular file: a FIFO, a device or a folder is a
    // list that cannot be opened.
    size_t size = 0;
    Descriptor file{openReadableFile(path, &size)};
    if (file.fd < 0)
        return std::nullopt;
    std::string bytes;
    bytes.reserve(size + 1);  // one byte more, to meet the end in the same read
    bool atEnd = false;
    if (!readMore(file.fd, bytes, FORMAT_PROBE_SIZE, atEnd))
        return std::nullopt;
    const ListFormat format = formatForReading(path, bytes);
    if (format == ListFormat::Own) {
        // Read as it always was, through the text stream's line rules, from
        // the file that was opened and looked at.
        if (::lseek(file.fd, 0, SEEK_SET) != 0)
            return std::nullopt;
        auto stream = crt::TextStream::adopt(file.fd, crt::OpenMode::Read);
        if (!stream)
            return std::nullopt;
        file.fd = -1;  // the stream's now
        PlaylistFileContents contents = readPlaylistStream(*stream);
        ListedEntries listed;
        listed.entries.reserve(contents.paths.size());
        for (std::string& line : contents.paths)
            listed.entries.push_back({std::move(line), {}, -1});
        listed.skippedLines = contents.skippedLines;
        return listed;
    }
    if (!readMore(file.fd, bytes, SIZE_MAX, atEnd))
        return std::nullopt;
    return listFromBytes(format, bytes, placeOnDisk(path), lowerExtension(path) == "m3u");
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
