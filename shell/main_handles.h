// The main thread's handles the parts below the shell reach the shell by:
// its anchor block and message queue (made by start-up in each phase) and
// the main dialog (set by the dialog at its first message). Defined here,
// below the windows that read them, rather than by start-up or by a part,
// so a part sends to the main dialog without including the shell.
#pragma once

#include "platform/pmwin.h"

// Anchor block and message queue of the main thread, replaced in each phase.
extern HAB hab;
extern HMQ hmq;

// The main dialog, written on the main thread only at the dialog's first
// message and never changed while it lives. The play-all worker does not
// read it.
extern HWND hwndMain;
