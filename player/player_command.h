// The player's command line for one playlist entry, and the two settings it
// is built from.
#pragma once

#include "playlist/playlist.h"

#include <string>

inline constexpr const char* DEFAULT_PLAYER_PATH = "mpg123";

// The player program and its parameters; the settings record extends it.
struct PlayerSettings {
    std::string playerPath = DEFAULT_PLAYER_PATH;  // at most 255 characters from the file
    std::string playerParams;                      // at most 99 characters from the file
};

// Where the play code takes the settings of the moment from at each track's
// start: the shell gives a function that copies a consistent pair out of its
// settings record. Without one the defaults are used. Any thread.
void setPlayerSettingsSource(PlayerSettings (*source)());
PlayerSettings currentPlayerSettings();

// The player path, a blank, the parameters, a blank, and the track's full
// path as one single-quoted shell word, so the shell hands its exact bytes
// to the player and runs nothing else. The player path and parameters go in
// as they stand: the shell splits the parameters into the player's options.
// The line is built whole, never cut; its length is bounded only by the
// entry's and the settings' own limits, far below what the shell takes.
std::string buildPlayerCommand(const PlayerSettings& settings, const PlaylistEntry& entry);

// The path as the player receives it: unchanged, except that a relative path
// beginning with "-" gets "./" before it, so the player cannot take it for an
// option. An absolute path (every path the file dialog gives) never changes.
std::string trackArgument(const std::string& fullPath);

// The text as one shell word in single quotes, each ' written as '\''.
std::string quoteShellWord(const std::string& text);
