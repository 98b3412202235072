// The playlist list box's window procedure: context menu, drag and drop,
// and the commands the menu and the main dialog send it.
#pragma once

#include "platform/pmwin.h"

#include "player/transport.h"
#include "shell/main_handles.h"

MRESULT playlistWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Marks the entry that plays or is paused in the list (a view of the
// transport record); no entry is marked while nothing plays or when the
// entry that plays has left the list. Main thread.
void showPlayingEntry(const TransportState& state);

// The shared handles of the list, written on the main thread only and never
// changed while the main dialog lives: when it creates the list box (and the
// menu at its first showing). The play-all worker reads none of them. The
// main dialog's own handle, hwndMain, is in shell/main_handles.h.
extern HWND hwndList;
extern PFNWP previousListProc;
extern HWND hmenuPopup;
