// The error box texts for a player that cannot be run. Each is followed
// directly by a code when shown (showErrorBox).
#pragma once

#include "platform/os2def.h"

#include <string>

// For a player path that names no executable file; rc from checkPlayerProgram.
std::string playerMissingText(const std::string& playerPath, APIRET rc);

// Exit statuses by which the shell says it could not run the player:
// 127 not found, 126 not executable.
bool playerCouldNotRun(USHORT exitStatus);

// For a shell that could not run the player; followed by the exit status.
std::string playerNotRunText(const std::string& playerPath);
