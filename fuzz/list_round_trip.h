// What the M3U, PLS and XSPF fuzz targets share: the properties every list
// read from any bytes has, and the round trip of what a playlist can keep.
#pragma once

#include "fuzz_support.h"
#include "playlist/list_entry_rules.h"
#include "playlist/list_file.h"
#include "playlist/list_format.h"
#include "playlist/playlist.h"

#include <string>
#include <vector>

namespace fuzz {

// A list in /lists; the answer to "does this path exist" comes from the
// input, so the backslash rule is taken both ways.
inline ListPlace fuzzPlace(bool everythingExists)
{
    return {"/lists", [everythingExists](const std::string&) { return everythingExists; }};
}

// Whether a title survives a write in the format: titles are written only
// as UTF-8, and XSPF leaves out those XML cannot carry.
inline bool titleSurvives(ListFormat format, const std::string& title)
{
    if (!isValidUtf8(title))
        return false;
    if (format != ListFormat::Xspf)
        return true;
    for (char c : title)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t')
            return false;
    return title.find("\xEF\xBF\xBE") == std::string::npos && title.find("\xEF\xBF\xBF") == std::string::npos;
}

// Reads the bytes as a list in the format and checks what came out; then
// writes the entries a playlist can keep and reads them back: the same
// paths, titles and lengths, in order, and nothing refused.
inline void checkList(ListFormat format, std::string_view bytes, bool everythingExists, bool latin1)
{
    (void)formatForReading("any.lst", bytes);
    const ListedEntries listed = listFromBytes(format, bytes, fuzzPlace(everythingExists), latin1);
    FUZZ_CHECK(listed.refusedUrls >= 0);
    FUZZ_CHECK(listed.error.empty() || listed.entries.empty());
    std::vector<ListedEntry> keepable;
    for (const ListedEntry& entry : listed.entries) {
        FUZZ_CHECK(!entry.path.empty());
        FUZZ_CHECK(entry.seconds >= -1);
        FUZZ_CHECK(entry.title.size() <= MAX_ENTRY_TEXT);
        FUZZ_CHECK(entry.title.find_first_of(std::string_view("\n\r\x1A\0", 4)) == std::string::npos);
        if (entry.path.find_first_of(std::string_view("\n\r\x1A\0", 4)) != std::string::npos)
            continue;  // refused on adding, as the own format refuses it
        ListedEntry kept = entry;
        if (!titleSurvives(format, kept.title))
            kept.title.clear();
        keepable.push_back(kept);
    }
    const std::string written = listFileBytes(format, keepable, "/lists");
    const ListedEntries back = listFromBytes(format, written, fuzzPlace(true), format == ListFormat::M3u);
    FUZZ_CHECK(back.error.empty());
    FUZZ_CHECK(back.refusedUrls == 0);
    FUZZ_CHECK(back.entries == keepable);
    FUZZ_CHECK(formatForReading("any.lst", written) == format);
}

}  // namespace fuzz
