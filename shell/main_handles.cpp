/*
 * Defines the main thread's handles, each NULLHANDLE until start-up or the dialog sets it.
 */
#include "shell/main_handles.h"

HAB hab = NULLHANDLE;
HMQ hmq = NULLHANDLE;
HWND hwndMain = NULLHANDLE;
