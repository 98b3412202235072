// The player's command line for one playlist entry.
#pragma once

#include "playlist/playlist.h"
#include "shell/settings.h"

#include <string>

// The player path, a blank, the parameters, a blank, and the track's full
// path as one single-quoted shell word, so the shell hands its exact bytes
// to the player and runs nothing else.
std::string buildPlayerCommand(const Settings& settings, const PlaylistEntry& entry);

// The text as one shell word in single quotes, each ' written as '\''.
std::string quoteShellWord(const std::string& text);
