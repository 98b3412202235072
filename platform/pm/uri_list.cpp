#include "platform/pm/uri_list.h"
#include "playlist/split_path.h"

#include <algorithm>
#include <tuple>

namespace pm {

namespace {

std::string lowered(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c); });
    return out;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "%" and two hex digits give that byte; every other byte stands as it is.
std::string percentDecoded(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
            hexValue(text[i + 2]) >= 0) {
            out.push_back(char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view trimmed(std::string_view line)
{
    while (!line.empty() && isSpace(line.front()))
        line.remove_prefix(1);
    while (!line.empty() && isSpace(line.back()))
        line.remove_suffix(1);
    return line;
}

DraggedObject objectFromUri(std::string_view uri)
{
    const auto colon = uri.find(':');
    if (colon == std::string_view::npos || colon == 0 || lowered(uri.substr(0, colon)) != "file")
        return otherUriObject(uri);
    std::string_view rest = uri.substr(colon + 1);
    if (rest.starts_with("//")) {
        const auto pathStart = rest.find('/', 2);
        const std::string host =
            lowered(rest.substr(2, pathStart == std::string_view::npos ? std::string_view::npos : pathStart - 2));
        if (pathStart == std::string_view::npos || !(host.empty() || host == "localhost"))
            return otherUriObject(uri);
        rest = rest.substr(pathStart);
    }
    // The path ends at the query or the fragment, whichever comes first.
    rest = rest.substr(0, rest.find_first_of("?#"));
    return localFileObject(percentDecoded(rest));
}

}  // namespace

DraggedObject localFileObject(const std::string& path)
{
    DraggedObject object;
    std::tie(object.containerName, object.sourceName) = splitPath(path);
    object.mechanism = "<DRM_OS2FILE,DRF_UNKNOWN>";
    return object;
}

DraggedObject otherUriObject(std::string_view uri)
{
    DraggedObject object;
    std::tie(object.containerName, object.sourceName) = splitPath(uri);
    object.mechanism = "<DRM_UNKNOWN,DRF_UNKNOWN>";
    return object;
}

std::vector<DraggedObject> objectsFromUriList(std::string_view list)
{
    std::vector<DraggedObject> objects;
    while (!list.empty()) {
        const auto lineEnd = list.find('\n');
        const std::string_view line = trimmed(list.substr(0, lineEnd));
        list = lineEnd == std::string_view::npos ? std::string_view() : list.substr(lineEnd + 1);
        if (line.empty() || line.front() == '#')
            continue;  // comments are allowed in a URI list
        objects.push_back(objectFromUri(line));
    }
    return objects;
}

}  // namespace pm
