// Quaverly's command line: files to add to the playlist, --help, --version,
// and --desktop-launch, which the desktop entry passes so that a start from
// a menu keeps Quaverly's files in a folder of its own.
#pragma once

#include <string>
#include <vector>

struct CommandLine {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    bool desktopLaunch = false;
    // Files to add, as full paths: relative names are taken from currentDir.
    std::vector<std::string> files;
    std::string error;  // one line, for Action::Error
};

// "--" ends the options; every later argument is a file, whatever it begins with.
CommandLine parseCommandLine(int argc, const char* const* argv, const std::string& currentDir);

std::string helpText(const std::string& programName);
std::string versionText();

// The folder Quaverly keeps its files in when started from its desktop
// entry: "quaverly" under $XDG_DATA_HOME, or under ~/.local/share when that
// is unset or not absolute. Empty when neither can be found.
std::string desktopDataDirectory(const char* xdgDataHome, const char* home);

// Creates the folder (and its missing parents, private to the user) and
// makes it the current directory; false with the reason otherwise.
bool enterDataDirectory(const std::string& dir, std::string& reason);
