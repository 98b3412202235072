#include "playlist/playlist_window.h"

#include "extra/settings_dialog.h"
#include "player/playback.h"
#include "playlist/playlist_drop.h"
#include "playlist/playlist_file.h"
#include "playlist/playlist_store.h"
#include "resources/resource_ids.h"
#include "resources/texts.h"
#include "shell/main_dialog.h"

namespace {

constexpr const char* ABOUT_TEXT =
    QUAVERLY_TITLE "\n"
    "A playlist front end for a command-line audio player\n"
    "\n"
    "(c) 2026 the Quaverly developers, free software\n"
    "\n";

constexpr ULONG CONTEXT_MENU_OPTIONS =
    PU_HCONSTRAIN | PU_VCONSTRAIN | PU_MOUSEBUTTON1 | PU_MOUSEBUTTON2 | PU_KEYBOARD;

// The list accepts every drag that passes over it.
constexpr MRESULT DRAG_OVER_ANSWER = MPFROM2SHORT(DOR_DROP, DO_UNKNOWN);

void showAbout()
{
    // Each of Abort, Retry and Ignore only closes the box.
    WinMessageBox(HWND_DESKTOP, NULLHANDLE, ABOUT_TEXT, QUAVERLY_TITLE, 0,
                  MB_INFORMATION | MB_ABORTRETRYIGNORE);
}

// The menu is loaded once and shown again at every request.
MRESULT showContextMenu(HWND hwnd)
{
    if (!hmenuPopup || !WinIsWindow(NULLHANDLE, hmenuPopup))
        hmenuPopup = WinLoadMenu(HWND_OBJECT, NULLHANDLE, MENU_POPUP);
    POINTL pointer{0, 0};
    WinQueryPointerPos(HWND_DESKTOP, &pointer);
    return WinPopupMenu(HWND_DESKTOP, hwnd, hmenuPopup, pointer.x, pointer.y, 0,
                        CONTEXT_MENU_OPTIONS);
}

// Runs the command; false for commands the list box's own procedure gets.
bool runCommand(HWND hwnd, USHORT id)
{
    switch (id) {
    case MI_PLAYFILE: playSelectedFile(); return true;
    case MI_STOPPLAYING: stopSelectedFile(); return true;
    case MI_SETTINGS:
        WinDlgBox(HWND_DESKTOP, hwndMain, settingsDlgProc, NULLHANDLE, DLG_SETTINGS, nullptr);
        return true;
    case MI_ABOUT: showAbout(); return true;
    case MI_SAVELIST: savePlaylist(hwnd); return true;
    case MI_LOADLIST: loadPlaylist(hwnd); return true;
    case MI_CLEARLIST: clearList(); return true;
    case MI_REMOVE: removeSelectedEntry(); return true;
    default: return false;
    }
}

}  // namespace

MRESULT playlistWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_COMMAND:
        if (runCommand(hwnd, SHORT1FROMMP(mp1)))
            return 0;
        break;
    case DM_DRAGOVER:
        DrgAccessDraginfo(PVOIDFROMMP<DRAGINFO>(mp1));
        return DRAG_OVER_ANSWER;
    case DM_DROP:
        dropFiles(hwnd, PVOIDFROMMP<DRAGINFO>(mp1));
        return 0;
    case WM_CONTEXTMENU:
        return showContextMenu(hwnd);
    default:
        break;
    }
    return previousListProc(hwnd, msg, mp1, mp2);
}
