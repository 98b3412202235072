// The main dialog: the playlist, the selected entry, the buttons, the time
// row and the status line. The operations other parts switch them through
// are in shell/main_dialog_operations.h; the dialog provides them while it
// is open.
#pragma once

#include "platform/pmwin.h"
#include "playlist/playlist_window.h"
#include "shell/main_dialog_operations.h"

#include <string>
#include <vector>

MRESULT mainDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// The playlist list box is placed in pixels for a dialog font whose
// character box is 6 x 16 pixels (a dialog unit 1.5 x 2 pixels); with
// another font it is scaled with the dialog, so it keeps its place in the
// playlist group box.
inline constexpr LONG DESIGN_CHAR_WIDTH = 6;
inline constexpr LONG DESIGN_CHAR_HEIGHT = 16;
struct ListBoxPlace {
    LONG x, y, cx, cy;
};
inline constexpr ListBoxPlace LISTBOX_DESIGN_PLACE{30, 148, 349, 262};
// The list box's place in the dialog's pixels, lower-left corner and size.
ListBoxPlace listBoxPlace(HWND dialog);

// Full paths to add to the playlist, as dropped files are, when the main
// dialog has opened. With playFirst, the first file added is then played
// as Play file plays it, when nothing plays (a start from the desktop).
void setStartupFiles(std::vector<std::string> paths, bool playFirst = false);

// Files another launch handed over: added at the end as dropped files are,
// once the main dialog is open (at once when it is), and with playFirst as
// setStartupFiles does. Main thread.
void addHandedOverFiles(std::vector<std::string> paths, bool playFirst);
