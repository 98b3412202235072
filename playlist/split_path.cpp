/*
 * Splits at the last slash, so "/m/a.mp3" gives "/m/" and "a.mp3", with the slash kept on the
 * directory.
 */
#include "playlist/split_path.h"

std::pair<std::string, std::string> splitPath(std::string_view path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return {std::string(), std::string(path)};
    return {std::string(path.substr(0, slash + 1)), std::string(path.substr(slash + 1))};
}
