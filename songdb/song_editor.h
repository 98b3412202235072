// The dialog in which the selected entry gets, changes or loses its song name.
#pragma once

#include "platform/pmwin.h"

MRESULT songEditorDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
