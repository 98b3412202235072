// The main dialog: the playlist, the selected entry, the buttons and the
// status line, and the operations other parts switch them through.
#pragma once

#include "platform/pmwin.h"

// Shared handles, written on the main thread only and never changed while
// the dialog lives: hwndMain at the dialog's first message, the others at
// WM_INITDLG. The play-all worker reads hwndMain.
extern HWND hwndMain;
extern HWND hwndList;
extern PFNWP previousListProc;
extern HWND hmenuPopup;

MRESULT mainDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Play list and Randomize.
void enablePlayableGroup(bool enable);
// Remove, Edit and Play file.
void enableSelectionGroup(bool enable);
// Next, Prev and Stop.
void enableTransportGroup(bool enable);
void setStatusText(const char* text);
// The list box's selected item, or -1 when none.
int querySelection();
