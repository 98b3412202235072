// The program's start and end: settings, the logo phase, the main phase.
#pragma once

#include "platform/pmwin.h"
#include "shell/main_handles.h"

inline constexpr LONG LOGO_WIDTH = 390;
inline constexpr LONG LOGO_HEIGHT = 135;

// Lower-left corner of the logo frame on a W x H screen: ((W - 390) / 2,
// (H - 134) / 2), truncating toward zero.
POINTL logoFramePosition(LONG screenWidth, LONG screenHeight);

// Shows the logo until its window ends the phase. Only for logoDelayMs > 0.
// False when a WM_QUIT (a termination signal) ended it instead: the program
// then ends without its main phase.
bool runLogoPhase();

// Runs the whole program on the main thread and returns the exit status.
int runQuaverly();
