// The playlist list box's window procedure: context menu, drag and drop,
// and the commands the menu and the main dialog send it.
#pragma once

#include "platform/pmwin.h"

MRESULT playlistWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
