// Whether the configured player can be run at all, checked before a track
// starts so that a missing player is reported instead of played as silence.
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
