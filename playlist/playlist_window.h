// The playlist list box's window procedure: context menu, drag and drop,
// and the commands the menu and the main dialog send it.
#pragma once

#include "platform/pmwin.h"

MRESULT playlistWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// The shared handles, written on the main thread only and never changed while
// the main dialog lives: hwndMain at the dialog's first message, the others
// when it creates the list box (and the menu at its first showing). The
// play-all worker reads none of them.
extern HWND hwndMain;
extern HWND hwndList;
extern PFNWP previousListProc;
extern HWND hmenuPopup;
