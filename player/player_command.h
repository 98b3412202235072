// The player's command line for one playlist entry.
#pragma once

#include "playlist/playlist.h"
#include "shell/settings.h"

#include <string>

// The player path, a blank, the parameters, a blank, and the track's full
// path as one single-quoted shell word, so the shell hands its exact bytes
// to the player and runs nothing else. The player path and parameters go in
// as they stand: the shell splits the parameters into the player's options.
// The line is built whole, never cut; its length is bounded only by the
// entry's and the settings' own limits, far below what the shell takes.
std::string buildPlayerCommand(const Settings& settings, const PlaylistEntry& entry);

// The path as the player receives it: unchanged, except that a relative path
// beginning with "-" gets "./" before it, so the player cannot take it for an
// option. An absolute path (every path the file dialog gives) never changes.
std::string trackArgument(const std::string& fullPath);

// The text as one shell word in single quotes, each ' written as '\''.
std::string quoteShellWord(const std::string& text);
