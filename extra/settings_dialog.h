// The dialog that edits the player path and parameters.
#pragma once

#include "platform/pmwin.h"

MRESULT settingsDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Set by every change of a field of the settings dialog, also one the dialog
// makes when it fills its fields; cleared when a settings dialog opens.
// Main thread only.
extern bool settingsChanged;
