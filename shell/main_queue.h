// The main thread's anchor block and message queue. Start-up makes them in
// each phase; the windows of the parts below the shell (the logo window's
// timer and its end) read them from here, not from start-up.
#pragma once

#include "platform/pmwin.h"

// Anchor block and message queue of the main thread, replaced in each phase.
extern HAB hab;
extern HMQ hmq;
