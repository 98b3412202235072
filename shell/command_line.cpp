/*
 * Turns the program's arguments into a CommandLine and prepares the folder a desktop launch keeps
 * its files in. parseCommandLine reads the arguments in order and stops at the first --help,
 * --version or unknown option. A desktop launch then takes its folder from desktopDataDirectory
 * and enters it with enterDataDirectory. ensureSongDatabase works on a relative name, so it acts
 * on whatever folder is current and belongs after that step.
 */
#include "shell/command_line.h"

#include "resources/app_identity.h"

#include <cerrno>
#include <fcntl.h>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

CommandLine parseCommandLine(int argc, const char* const* argv, const std::string& currentDir)
{
    CommandLine line;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        // A null argv entry is read as an empty argument; an empty argument is not an option, so
        // it becomes the file currentDir + "/".
        const std::string arg = argv[i] ? argv[i] : "";
        // After "--" no argument is an option: "-- --help" adds a file named "--help" under
        // currentDir rather than showing help.
        if (options && arg == "--") {
            options = false;
        } else if (options && arg == "--help") {
            line.action = CommandLine::Action::Help;
            // Files collected before --help stay in line but the caller only sees the action;
            // later arguments are never read.
            return line;
        } else if (options && arg == "--version") {
            line.action = CommandLine::Action::Version;
            return line;
        } else if (options && arg == "--desktop-launch") {
            line.desktopLaunch = true;
        } else if (options && arg == "--enqueue") {
            line.enqueue = true;
        } else if (options && !arg.empty() && arg[0] == '-') {
            // Line breaks become spaces so the error stays on one line: "-x\n" is reported as
            // "unknown option '-x ' (try --help)".
            std::string shown = arg;
            for (char& c : shown)
                if (c == '\n' || c == '\r')
                    c = ' ';
            line.action = CommandLine::Action::Error;
            line.error = "unknown option '" + shown + "' (try --help)";
            return line;
        } else {
            // The name's bytes stay as they are; only a relative name gets
            // the directory it was given in.
            line.files.push_back(!arg.empty() && arg[0] == '/' ? arg : currentDir + "/" + arg);
        }
    }
    return line;
}

bool playsFirstFile(const CommandLine& line)
{
    // --enqueue wins: both flags play nothing, and --enqueue alone plays nothing too.
    return line.desktopLaunch && !line.enqueue;
}

std::string programName(const char* argv0)
{
    // A null or empty argv[0] falls back to the default name.
    const std::string path = argv0 && *argv0 ? argv0 : "quaverly";
    const size_t slash = path.find_last_of('/');
    // "/usr/bin/player" gives "player"; a name with no slash is kept whole.
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // An argv[0] ending in '/', such as "bin/", leaves nothing after the slash and gets the
    // default name.
    return name.empty() ? "quaverly" : name;
}

std::string helpText(const std::string& programName)
{
    return "Usage: " + programName + " [OPTION]... [FILE]...\n"
           "A playlist front end for a command-line audio player.\n"
           "Each FILE is added to the playlist as if it had been dropped on it;\n"
           "a folder adds the audio files in it and its subfolders, in name order.\n"
           "When Quaverly already runs for the same folder, the files go to it and\n"
           "its window comes to the front.\n"
           "\n"
           "  --desktop-launch  keep Quaverly's files (quaverly.ini, quaverly.db and\n"
           "                    scratch files) in $XDG_DATA_HOME/quaverly instead of\n"
           "                    the current directory, and play the first FILE when\n"
           "                    nothing plays; the desktop entry passes it\n"
           "  --enqueue         only add the FILEs, never play them\n"
           "  --help            show this help and exit\n"
           "  --version         show the version and exit\n"
           "  --                every later argument is a FILE\n";
}

std::string versionText()
{
    // QUAVERLY_VERSION must expand to a string literal, since it is joined to the literals around
    // it at compile time.
    return "Quaverly " QUAVERLY_VERSION "\n";
}

std::string desktopDataDirectory(const char* xdgDataHome, const char* home)
{
    // Only an absolute XDG_DATA_HOME counts: "data" falls through to HOME, as if the variable were
    // unset.
    if (xdgDataHome && xdgDataHome[0] == '/')
        return std::string(xdgDataHome) + "/quaverly";
    if (home && home[0] == '/')
        return std::string(home) + "/.local/share/quaverly";
    // Both unusable: the empty result makes enterDataDirectory fail with its first reason.
    return {};
}

bool enterDataDirectory(const std::string& dir, std::string& reason)
{
    if (dir.empty()) {
        reason = "neither XDG_DATA_HOME nor HOME names a folder for Quaverly's files";
        return false;
    }
    // Each missing folder on the way is made private to the user.
    for (size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
        const std::string part = dir.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            reason = "cannot create " + part + ": " + std::strerror(errno);
            return false;
        }
        if (slash == std::string::npos)
            break;
    }
    // Changing directory makes every later relative name, such as the song database, land in this
    // folder.
    if (::chdir(dir.c_str()) != 0) {
        reason = "cannot use " + dir + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool ensureSongDatabase(std::string& reason)
{
    // O_EXCL makes the creation happen only when nothing has the name yet, so an existing database
    // is never truncated.
    const int fd = ::open("quaverly.db", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    // EEXIST means the name is taken already; that counts as success and the file is left as it
    // is.
    if (errno == EEXIST)
        return true;
    reason = std::string("cannot create quaverly.db: ") + std::strerror(errno);
    return false;
}
