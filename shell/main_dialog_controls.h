// What the main dialog's operations do while it is open: the group tables
// switched on hwndMain, its status line and its list box's selection. The
// dialog provides this table when it opens (shell/main_dialog_operations.h).
#pragma once

#include "shell/main_dialog_operations.h"

extern const MainDialogOperations mainDialogControls;
