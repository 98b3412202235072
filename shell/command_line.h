// Quaverly's command line: files to add to the playlist, --help, --version,
// --desktop-launch, which the desktop entry passes so that a start from a
// menu keeps Quaverly's files in a folder of its own (and plays the first
// file opened when nothing plays), and --enqueue, with which the desktop
// entry's "Add to playlist" only adds.
#pragma once

#include <string>
#include <vector>

struct CommandLine {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    bool desktopLaunch = false;
    bool enqueue = false;
    // Files to add, as full paths: relative names are taken from currentDir.
    std::vector<std::string> files;
    std::string error;  // one line, for Action::Error
};

// "--" ends the options; every later argument is a file, whatever it begins with.
CommandLine parseCommandLine(int argc, const char* const* argv, const std::string& currentDir);

// Whether the files are played, not only added: a desktop launch's files,
// unless --enqueue asks to add them only.
bool playsFirstFile(const CommandLine& line);

// The program's name as --help shows it: the last part of argv[0].
std::string programName(const char* argv0);
std::string helpText(const std::string& programName);
std::string versionText();

// The folder Quaverly keeps its files in when started from its desktop
// entry: "quaverly" under $XDG_DATA_HOME, or under ~/.local/share when that
// is unset or not absolute. Empty when neither can be found.
std::string desktopDataDirectory(const char* xdgDataHome, const char* home);

// Creates the folder (and its missing parents, private to the user) and
// makes it the current directory; false with the reason otherwise.
bool enterDataDirectory(const std::string& dir, std::string& reason);

// The menu's data folder keeps song names: an empty "quaverly.db" is
// created in the current directory when there is none. False with the
// reason when it cannot be.
bool ensureSongDatabase(std::string& reason);
