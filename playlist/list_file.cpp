#include "playlist/list_file.h"

#include "platform/crt/replace_file.h"
#include "playlist/m3u_format.h"
#include "playlist/playlist_file_format.h"
#include "playlist/pls_format.h"
#include "playlist/xspf_format.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace {

// Enough of a file's start to know its format: the first line of an M3U or
// PLS list, the XML declaration, comments and root element of an XSPF list.
constexpr size_t FORMAT_PROBE_SIZE = 4096;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Appends up to `limit` more bytes of the file, read straight into the
// text; false on a read error.
bool readMore(std::FILE* file, std::string& bytes, size_t limit)
{
    constexpr size_t CHUNK = 16 * 1024;
    while (limit > 0) {
        const size_t wanted = std::min(limit, CHUNK);
        const size_t had = bytes.size();
        bytes.resize(had + wanted);
        const size_t n = std::fread(bytes.data() + had, 1, wanted, file);
        bytes.resize(had + n);
        limit -= n;
        if (n < wanted)
            return !std::ferror(file);  // the end of the file, or a fault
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
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return std::nullopt;
    std::string bytes;
    if (!readMore(file.get(), bytes, FORMAT_PROBE_SIZE))
        return std::nullopt;
    const ListFormat format = formatForReading(path, bytes);
    if (format == ListFormat::Own) {
        file.reset();
        // Read as it always was: through the text stream's line rules.
        auto contents = readPlaylistFile(path);
        if (!contents)
            return std::nullopt;
        ListedEntries listed;
        listed.entries.reserve(contents->paths.size());
        for (std::string& line : contents->paths)
            listed.entries.push_back({std::move(line), {}, -1});
        listed.skippedLines = contents->skippedLines;
        return listed;
    }
    if (!readMore(file.get(), bytes, SIZE_MAX))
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
