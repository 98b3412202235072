// Quaverly on the desktop's media controls (the MPRIS 2 interfaces on the
// session bus). Without a session bus nothing of it exists and nothing is said.
#pragma once

#include "platform/pmwin.h"

// Connects to the session bus once the main dialog has first been painted,
// so start-up never waits for the bus. Main thread, at WM_INITDLG.
void startMediaControl(HWND dialog);

// Something the media controls show may have changed: once the thread that
// owns the windows turns, the properties that really changed are announced
// in one PropertiesChanged signal; nothing is sent when none did. Any thread.
void mediaStateMayHaveChanged();
