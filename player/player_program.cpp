/*
 * Checks, before a track starts, whether a player path names an executable regular file, and
 * builds the error texts for a player that fails that check or that the shell could not run. A
 * bare name is searched through a PATH-style directory list the way the shell does it. checkFile
 * answers for one path, and checkPlayerProgram splits the list on colons and keeps the best answer
 * seen so far.
 */
#include "player/player_program.h"

#include "platform/doscalls.h"
#include "resources/texts.h"

#include <cstdlib>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The search path the shell uses when PATH is not set.
constexpr const char* DEFAULT_SEARCH_PATH = "/usr/local/bin:/usr/bin:/bin";

// NO_ERROR for an executable regular file, ERROR_ACCESS_DENIED for a file
// that may not be executed, ERROR_FILE_NOT_FOUND for anything else.
APIRET checkFile(const std::string& path)
{
    struct stat info;
    // stat follows symbolic links, so a link to a regular file counts; a directory or device
    // counts as not found rather than as denied.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return ERROR_FILE_NOT_FOUND;
    return ::access(path.c_str(), X_OK) == 0 ? NO_ERROR : ERROR_ACCESS_DENIED;
}

}  // namespace

APIRET checkPlayerProgram(const std::string& playerPath, const char* searchPath)
{
    if (playerPath.empty())
        return ERROR_FILE_NOT_FOUND;
    if (playerPath.find('/') != std::string::npos)
        return checkFile(playerPath);

    APIRET result = ERROR_FILE_NOT_FOUND;
    // Example: "/opt/bin::/usr/bin" tries "/opt/bin/NAME", then the bare NAME relative to the
    // current directory, then "/usr/bin/NAME".
    std::string_view dirs = searchPath ? searchPath : DEFAULT_SEARCH_PATH;
    for (;;) {
        const size_t colon = dirs.find(':');
        std::string_view dir = dirs.substr(0, colon);
        // An empty entry stands for the current directory, as in the shell.
        std::string candidate = dir.empty() ? playerPath : std::string(dir) + "/" + playerPath;
        APIRET rc = checkFile(candidate);
        if (rc == NO_ERROR)
            return NO_ERROR;
        // A denied file is remembered but the search goes on, so a later executable file of the
        // same name still wins.
        if (rc == ERROR_ACCESS_DENIED)
            result = ERROR_ACCESS_DENIED;
        if (colon == std::string_view::npos)
            return result;
        // Skips past the colon; a trailing colon leaves an empty view, which is tried once more as
        // the bare name before the npos check ends the loop.
        dirs.remove_prefix(colon + 1);
    }
}

APIRET checkPlayerProgram(const std::string& playerPath)
{
    return checkPlayerProgram(playerPath, std::getenv("PATH"));
}

std::string playerMissingText(const std::string& playerPath, APIRET rc)
{
    return fillIn(localText(rc == ERROR_ACCESS_DENIED
                                ? QT_TRANSLATE_NOOP("Quaverly", "The player \"%1\" is not executable, rc=")
                                : QT_TRANSLATE_NOOP("Quaverly", "The player \"%1\" was not found, rc=")),
                  {playerPath});
}

bool playerCouldNotRun(USHORT exitStatus)
{
    return exitStatus == 126 || exitStatus == 127;
}

std::string playerNotRunText(const std::string& playerPath)
{
    return fillIn(localText(QT_TRANSLATE_NOOP("Quaverly", "The player \"%1\" could not be run, exit status ")),
                  {playerPath});
}
