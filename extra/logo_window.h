// The logo window shown at start-up until no message has reached it for
// logoDelayMs milliseconds.
#pragma once

#include "platform/pmwin.h"

inline constexpr const char* LOGO_CLASS = "Quaverly";

MRESULT logoWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
