#include "playlist/list_entry_rules.h"

#include "platform/file_url.h"
#include "playlist/playlist.h"

#include <filesystem>
#include <sys/stat.h>

namespace {

bool isSchemeCharacter(char c, bool first)
{
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (first)
        return letter;
    return letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

std::string resolvedPath(const std::string& written, const std::string& folder)
{
    if (!written.empty() && written.front() == '/')
        return written;  // absolute: byte for byte as written
    return (std::filesystem::path(folder) / written).lexically_normal().string();
}

}  // namespace

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

std::string_view trimBlanks(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::string_view withoutByteOrderMark(std::string_view bytes)
{
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    return bytes;
}

bool isValidUtf8(std::string_view bytes)
{
    size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        size_t length;
        unsigned min;
        unsigned code;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            length = 2, min = 0x80, code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3, min = 0x800, code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4, min = 0x10000, code = c & 0x07;
        } else {
            return false;
        }
        if (i + length > bytes.size())
            return false;
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, UTF-16 surrogates and code points past Unicode.
        if (code < min || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return false;
        i += length;
    }
    return true;
}

std::string latin1ToUtf8(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 4);
    for (char b : bytes) {
        const auto c = static_cast<unsigned char>(b);
        if (c < 0x80) {
            text += b;
        } else {
            text += char(0xC0 | (c >> 6));
            text += char(0x80 | (c & 0x3F));
        }
    }
    return text;
}

std::vector<std::string_view> splitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
        if (text[end] == '\r' && start < text.size() && text[start] == '\n')
            ++start;
    }
    return lines;
}

bool hasUriScheme(std::string_view text)
{
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon < 2)
        return false;  // no scheme; one letter is a drive ("C:\...")
    for (size_t i = 0; i < colon; ++i)
        if (!isSchemeCharacter(text[i], i == 0))
            return false;
    std::string scheme(text.substr(0, colon));
    for (char& c : scheme)
        c = asciiLower(c);
    return scheme == "file" || text.substr(colon + 1, 2) == "//";
}

std::string listFolder(std::string_view listPath)
{
    const size_t slash = listPath.rfind('/');
    if (slash == std::string_view::npos)
        return ".";
    if (slash == 0)
        return "/";
    return std::string(listPath.substr(0, slash));
}

ListPlace placeOnDisk(std::string_view listPath)
{
    return {listFolder(listPath), [](const std::string& path) {
                struct stat info {};
                return ::stat(path.c_str(), &info) == 0;
            }};
}

std::optional<std::string> entryPathOf(std::string_view location, const ListPlace& place,
                                       int& refusedUrls)
{
    if (hasUriScheme(location)) {
        std::optional<std::string> path = fileurl::decode(location, fileurl::Mode::Lenient);
        if (!path)
            ++refusedUrls;
        return path;
    }
    const std::string written(location);
    std::string path = resolvedPath(written, place.folder);
    if (written.find('\\') != std::string::npos && !(place.exists && place.exists(path))) {
        std::string slashed = written;
        for (char& c : slashed)
            if (c == '\\')
                c = '/';
        path = resolvedPath(slashed, place.folder);
    }
    return path;
}

std::string titleAsSongName(std::string_view title)
{
    std::string name(title);
    for (char& c : name)
        if (c == '\n' || c == '\r' || c == '\x1A' || c == '\0')
            c = ' ';
    if (name.size() > MAX_ENTRY_TEXT) {
        size_t cut = MAX_ENTRY_TEXT;
        // Never in the middle of a UTF-8 sequence.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    return name;
}

std::string writtenPath(const std::string& path, const std::string& folder)
{
    const std::string inside = folder == "/" ? folder : folder + "/";
    if (path.size() <= inside.size() || path.compare(0, inside.size(), inside) != 0)
        return path;
    std::string relative = path.substr(inside.size());
    if (relative.front() == '#' || hasUriScheme(relative))
        relative = "./" + relative;
    // Only when a reader comes back to exactly these bytes ("a/../b" or
    // "//" would not).
    return resolvedPath(relative, folder) == path ? relative : path;
}
