// Starting the player for one track in a session of its own, with a failed
// start shown to the user.
#pragma once

#include "player/player_session.h"

#include <string>

// As startPlayerSessionQuietly; a failed start is shown with showErrorBox.
SessionStart startPlayerSession(const std::string& commandLine);
