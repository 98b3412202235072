// Whether the configured player can be run at all, checked before a track
// starts so that a missing player is reported instead of played as silence,
// and the error box texts for a player that cannot be run (each followed
// directly by a code when shown).
#pragma once

#include "platform/os2def.h"

#include <string>

// NO_ERROR when the player path names an executable file: the path itself
// when it holds a "/", else the first executable file of that name in the
// directories of searchPath (PATH's format; null means the shell's default).
// ERROR_FILE_NOT_FOUND when there is no such file, ERROR_ACCESS_DENIED when
// there is one but none of them may be executed.
APIRET checkPlayerProgram(const std::string& playerPath, const char* searchPath);

// The same, searching the PATH of this process.
APIRET checkPlayerProgram(const std::string& playerPath);

// For a player path that names no executable file; rc from checkPlayerProgram.
std::string playerMissingText(const std::string& playerPath, APIRET rc);

// Exit statuses by which the shell says it could not run the player:
// 127 not found, 126 not executable.
bool playerCouldNotRun(USHORT exitStatus);

// For a shell that could not run the player; followed by the exit status.
std::string playerNotRunText(const std::string& playerPath);
