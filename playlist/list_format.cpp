/*
 * Works out a playlist's format for loading from its content: the first non-blank line after any
 * byte order mark, then an XSPF root, and only then the name's lower-case extension. Saving goes
 * by the extension alone.
 */
#include "playlist/list_format.h"

#include "playlist/list_entry_rules.h"
#include "playlist/xspf_format.h"

namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (asciiLower(text[i]) != asciiLower(prefix[i]))
            return false;
    return true;
}

// The first line that holds more than white space, without that white space
// at its ends.
std::string_view firstFilledLine(std::string_view bytes)
{
    while (!bytes.empty()) {
        // A CR LF pair leaves an empty piece between CR and LF, which trimming turns into a blank
        // line that is skipped.
        const size_t end = bytes.find_first_of("\r\n");
        std::string_view line = trimBlanks(bytes.substr(0, end));
        if (!line.empty())
            return line;
        if (end == std::string_view::npos)
            break;
        bytes.remove_prefix(end + 1);
    }
    return {};
}

ListFormat formatOfExtension(std::string_view path)
{
    const std::string extension = lowerExtension(path);
    if (extension == "m3u" || extension == "m3u8")
        return ListFormat::M3u;
    if (extension == "pls")
        return ListFormat::Pls;
    if (extension == "xspf")
        return ListFormat::Xspf;
    return ListFormat::Own;
}

}  // namespace

std::string lowerExtension(std::string_view path)
{
    // Only the part after the last "/" is looked at, so "a.b/list" has no extension.
    const size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    // A leading dot is no extension: ".m3u" gives empty, so it is the own format.
    if (dot == std::string_view::npos || dot == 0)
        return {};
    std::string extension(name.substr(dot + 1));
    for (char& c : extension)
        c = asciiLower(c);
    return extension;
}

ListFormat formatForReading(std::string_view path, std::string_view bytes)
{
    const std::string_view text = withoutByteOrderMark(bytes);
    const std::string_view first = firstFilledLine(text);
    if (startsWithNoCase(first, "#EXTM3U"))
        return ListFormat::M3u;
    // 10 is the length of "[playlist]". The prefix check ensures substr cannot throw, and only
    // blanks may follow it.
    if (startsWithNoCase(first, "[playlist]") && trimBlanks(first.substr(10)).empty())
        return ListFormat::Pls;
    if (hasXspfRoot(text))
        return ListFormat::Xspf;
    return formatOfExtension(path);
}

ListFormat formatForSaving(std::string_view path)
{
    return formatOfExtension(path);
}
