#include "playlist/playlist_window.h"

#include "extra/settings_dialog.h"
#include "player/playback.h"
#include "playlist/playlist.h"
#include "playlist/playlist_drop.h"
#include "playlist/list_reading.h"
#include "playlist/playlist_file.h"
#include "playlist/playlist_store.h"
#include "playlist/tag_names.h"
#include "resources/resource_ids.h"
#include "resources/texts.h"

HWND hwndList = NULLHANDLE;
PFNWP previousListProc = nullptr;
HWND hmenuPopup = NULLHANDLE;

namespace {

// One text, so that it is translated whole where it is shown.
constexpr const char* ABOUT_TEXT = QT_TRANSLATE_NOOP("Quaverly",
    "Quaverly v0.5\n"
    "A playlist front end for a command-line audio player\n"
    "\n"
    "(c) 2026 the Quaverly developers, free software\n"
    "\n");
static_assert(std::string_view(ABOUT_TEXT).starts_with(QUAVERLY_TITLE "\n"));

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

// The menu is loaded once and shown again at every request: at the pointer
// for a mouse click, at the point the list names (its selected entry) when
// the keyboard asked for it.
void checkMenuItem(HWND menu, USHORT id, bool checked)
{
    WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(id, TRUE), MPFROM2SHORT(MIA_CHECKED, checked ? MIA_CHECKED : 0));
}

// The play modes' items carry the record's modes as their check marks.
void showPlayModes(HWND menu)
{
    const TransportState& state = transportState();
    checkMenuItem(menu, MI_REPEATLIST, state.loop == LoopMode::Playlist);
    checkMenuItem(menu, MI_REPEATTRACK, state.loop == LoopMode::Track);
    checkMenuItem(menu, MI_SHUFFLE, state.shuffle);
}

MRESULT showContextMenu(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    if (!hmenuPopup || !WinIsWindow(NULLHANDLE, hmenuPopup))
        hmenuPopup = WinLoadMenu(HWND_OBJECT, NULLHANDLE, MENU_POPUP);
    showPlayModes(hmenuPopup);
    POINTL at{0, 0};
    if (SHORT2FROMMP(mp2)) {
        at = POINTL{SHORT(SHORT1FROMMP(mp1)), SHORT(SHORT2FROMMP(mp1))};
        WinMapWindowPoints(hwnd, HWND_DESKTOP, &at, 1);
    } else {
        WinQueryPointerPos(HWND_DESKTOP, &at);
    }
    return WinPopupMenu(HWND_DESKTOP, hwnd, hmenuPopup, at.x, at.y, 0, CONTEXT_MENU_OPTIONS);
}

bool isDeleteKeyDown(MPARAM mp1, MPARAM mp2)
{
    const USHORT flags = SHORT1FROMMP(mp1);
    return (flags & KC_VIRTUALKEY) && !(flags & KC_KEYUP) && SHORT2FROMMP(mp2) == VK_DELETE;
}

// Runs the command; false for commands the list box's own procedure gets.
bool runCommand(HWND hwnd, USHORT id)
{
    switch (id) {
    case MI_PLAYFILE:
        playSelectedFile(SHORT1FROMMR(WinSendMsg(hwnd, LM_QUERYSELECTION,
                                                 MPFROMSHORT(USHORT(LIT_FIRST)), 0)));
        return true;
    case MI_STOPPLAYING: stopSelectedFile(); return true;
    case MI_SETTINGS:
        WinDlgBox(HWND_DESKTOP, hwndMain, settingsDlgProc, NULLHANDLE, DLG_SETTINGS, nullptr);
        return true;
    case MI_ABOUT: showAbout(); return true;
    case MI_SAVELIST: savePlaylist(hwnd); return true;
    case MI_LOADLIST: loadPlaylist(hwnd); return true;
    case MI_CLEARLIST:
        // Nothing still being read arrives in the emptied list.
        dropListReadings();
        clearList();
        return true;
    case MI_REMOVE: removeSelectedEntry(); return true;
    // Each repeat turns the other off: one loop status at a time.
    case MI_REPEATLIST:
        setLoopMode(transportState().loop == LoopMode::Playlist ? LoopMode::None : LoopMode::Playlist);
        return true;
    case MI_REPEATTRACK:
        setLoopMode(transportState().loop == LoopMode::Track ? LoopMode::None : LoopMode::Track);
        return true;
    case MI_SHUFFLE: setShuffle(!transportState().shuffle); return true;
    default: return false;
    }
}

}  // namespace

void showPlayingEntry(const TransportState& state)
{
    if (hwndList == NULLHANDLE)
        return;
    // The entry is found by its id: Remove and Randomize move entries.
    int index = -1;
    if (state.canStop() && state.track.entryId != 0)
        for (int i = 0; i < playlist.entryCount; ++i)
            if (playlist.entryId[size_t(i)] == state.track.entryId)
                index = i;
    if (index < 0) {
        WinSendMsg(hwndList, LM_SETITEMMARK, MPFROM2SHORT(USHORT(LIT_NONE), LIM_NONE), 0);
        return;
    }
    const bool paused = state.paused;
    const char* meaning = paused ? QT_TRANSLATE_NOOP("Quaverly", "Paused") : QT_TRANSLATE_NOOP("Quaverly", "Playing");
    WinSendMsg(hwndList, LM_SETITEMMARK, MPFROM2SHORT(USHORT(index), paused ? LIM_PAUSED : LIM_PLAYING),
               MPFROMP(meaning));
}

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
        return showContextMenu(hwnd, mp1, mp2);
    case WM_LISTREAD:
        listReadEnded(LONGFROMMP(mp1));
        return 0;
    case WM_TIMER:
        if (SHORT1FROMMP(mp1) == TID_LISTREADING) {
            listReadingTick();
            return 0;
        }
        break;
    case WM_TRACKFACTSREAD:
        showTagNames(hwnd);
        return 0;
    case WM_CHAR:
        // Delete removes the selected entry as Remove does.
        if (isDeleteKeyDown(mp1, mp2)) {
            runCommand(hwnd, MI_REMOVE);
            return TRUE;
        }
        break;
    default:
        break;
    }
    return previousListProc(hwnd, msg, mp1, mp2);
}
