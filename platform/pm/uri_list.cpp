#include "platform/pm/uri_list.h"
#include "platform/file_url.h"

#include <tuple>
#include <utility>

namespace pm {

namespace {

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

// A drag item's container and source name: the path split at its last "/"
// into the directory with its "/" and the name (all name without a "/").
// Joined again, they give the dropped path byte for byte.
std::pair<std::string, std::string> containerAndSource(std::string_view path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return {std::string(), std::string(path)};
    return {std::string(path.substr(0, slash + 1)), std::string(path.substr(slash + 1))};
}

}  // namespace

DraggedObject localFileObject(const std::string& path)
{
    DraggedObject object;
    std::tie(object.containerName, object.sourceName) = containerAndSource(path);
    object.mechanism = "<DRM_OS2FILE,DRF_UNKNOWN>";
    return object;
}

DraggedObject otherUriObject(std::string_view uri)
{
    DraggedObject object;
    std::tie(object.containerName, object.sourceName) = containerAndSource(uri);
    object.mechanism = "<DRM_UNKNOWN,DRF_UNKNOWN>";
    return object;
}

DraggedObject objectFromUri(std::string_view uri)
{
    const std::optional<std::string> path = fileurl::decode(uri, fileurl::Mode::Lenient);
    return path ? localFileObject(*path) : otherUriObject(uri);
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
