// Starting the player for one track in a session of its own, and the one
// error box through which failed system calls are shown.
#pragma once

#include "platform/os2def.h"
#include "player/player_session.h"

#include <string>

// Starts "/bin/sh -c <command>" in the background and records it as the
// current session. A failed start is shown with showErrorBox.
SessionStart startPlayerSession(const std::string& commandLine);

// "Error!" box with the message followed directly by the code in decimal;
// returns when the user has closed it. Shown on the main thread whichever
// thread asks.
void showErrorBox(const std::string& message, ULONG code);
