// The dialog that edits the player path and parameters.
#pragma once

#include "platform/pmwin.h"

MRESULT settingsDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
