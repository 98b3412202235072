// The one error box through which failed system calls are shown.
#pragma once

#include "platform/os2def.h"

#include <string>

// "Error!" box with the message followed directly by the code in decimal;
// returns when the user has closed it. Shown on the main thread whichever
// thread asks.
void showErrorBox(const std::string& message, ULONG code);
