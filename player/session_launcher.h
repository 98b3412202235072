// Starting the player for one track in a session of its own, and the one
// error box through which failed system calls are shown.
#pragma once

#include "platform/os2def.h"

#include <string>

inline constexpr const char* TERMINATION_QUEUE = "\\QUEUES\\QUAVRLY\\SESSION.QUE";

struct SessionStart {
    APIRET rc = 0;
    ULONG sessionId = 0;
    PID pid = 0;
};

// Starts "/bin/sh -c <command>" in the background; records it as the current
// session. A failure is shown with showErrorBox.
SessionStart startPlayerSession(const std::string& commandLine);

// "Error!" box with the message followed directly by the code; shown on the
// main thread whichever thread asks.
void showErrorBox(const std::string& message, ULONG code);
