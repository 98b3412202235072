#include "shell/main_dialog.h"
#include "shell/media_commands.h"
#include "shell/media_control.h"

#include "extra/settings_dialog.h"
#include "player/playback.h"
#include "playlist/add_files.h"
#include "playlist/playlist_drop.h"
#include "playlist/playlist.h"
#include "playlist/playlist_store.h"
#include "playlist/playlist_window.h"
#include "resources/resource_ids.h"
#include "resources/texts.h"
#include "shell/settings.h"
#include "shell/startup.h"
#include "songdb/song_editor.h"

#include <algorithm>
#include <chrono>

namespace {

constexpr const char* PROFILE_APP = "Quaverly";
constexpr const char* PROFILE_KEY = "Settings";

// Files from the command line or handed over by another launch, added
// once the dialog is up, in the order they came.
constexpr ULONG WM_ADDSTARTUPFILES = WM_USER + 1;
struct FileBatch {
    std::vector<std::string> paths;
    bool playFirst = false;
};
std::vector<FileBatch> startupFiles;

PlayerSettings playerSettingsNow()
{
    return playerSettingsSnapshot();
}

// The status line and its clock: while the track's time runs, one tick at
// each of its whole seconds, so the line changes once a second and nothing
// wakes up while nothing plays, while paused or once the length is reached.
void showPlayTime(const TransportState& state)
{
    const PlayClock::time_point now = PlayClock::now();
    setStatusText(statusText(state, now).c_str());
    if (!playTimeRuns(state, now)) {
        WinStopTimer(hab, hwndMain, TID_PLAYTIME);
        return;
    }
    using namespace std::chrono;
    const PlayClock::duration intoSecond = elapsedTime(state, now) % seconds(1);
    // Rounded up, and the tick never comes early: it finds the next second begun.
    const auto untilNext = ceil<milliseconds>(seconds(1) - intoSecond);
    WinStartTimer(hab, hwndMain, TID_PLAYTIME, ULONG(untilNext.count()));
}

// The dialog's view of the transport: Next, Prev and Stop and the status
// line, drawn from the record alone.
void showTransport(const TransportState& state)
{
    if (!WinIsWindow(NULLHANDLE, hwndMain))
        return;
    WinEnableWindow(WinWindowFromID(hwndMain, ID_NEXT), state.canSkip() ? TRUE : FALSE);
    WinEnableWindow(WinWindowFromID(hwndMain, ID_PREV), state.canSkip() ? TRUE : FALSE);
    WinEnableWindow(WinWindowFromID(hwndMain, ID_STOP), state.canStop() ? TRUE : FALSE);
    showPlayTime(state);
}

// The lower parts reach the dialog only through what it gives them here.
void connectParts(HWND dialog)
{
    static bool subscribed = false;
    if (!subscribed) {
        subscribeTransport(showTransport);
        subscribed = true;
    }
    setTransportWindow(dialog);
    setPlayerSettingsSource(playerSettingsNow);
    setListButtonGroups({enablePlayableGroup, enableSelectionGroup});
    showTransport(transportState());
}

void initialise(HWND dialog)
{
    const ListBoxPlace place = listBoxPlace(dialog);
    hwndList = WinCreateWindow(dialog, WC_LISTBOX, "", WS_VISIBLE, place.x, place.y, place.cx,
                               place.cy, dialog, HWND_TOP, ID_PLAYLISTBOX, nullptr, nullptr);
    previousListProc = WinSubclassWindow(hwndList, playlistWindowProc);
    connectParts(dialog);
    WinSetWindowText(dialog, QUAVERLY_TITLE);
    WinStoreWindowPos(PROFILE_APP, PROFILE_KEY, dialog);
    pmSetStatusLine(WinWindowFromID(dialog, ID_STATUS));
    // The list has the focus at opening.
    WinSetFocus(HWND_DESKTOP, hwndList);
    if (!startupFiles.empty())
        WinPostMsg(dialog, WM_ADDSTARTUPFILES, 0, 0);
    startMediaControl(dialog);
}

// Selects the entry and presses Play file, as the user would: only when
// nothing plays and the button can be clicked (no dialog open over this one).
void playAddedEntry(int index)
{
    const HWND playFile = WinWindowFromID(hwndMain, ID_PLAYFILE);
    if (currentMediaState().status != PlaybackStatus::Stopped || !WinIsWindowEnabled(hwndMain))
        return;
    WinSendMsg(hwndList, LM_SELECTITEM, MPFROMSHORT(USHORT(index)), MPFROMSHORT(TRUE));
    if (WinIsWindowEnabled(playFile))
        WinSendMsg(hwndMain, WM_COMMAND, MPFROMSHORT(ID_PLAYFILE), 0);
}

// Files from the command line go in as a drop on the list would bring them.
void addStartupFiles()
{
    std::vector<FileBatch> batches;
    batches.swap(startupFiles);
    for (const FileBatch& batch : batches) {
        const int before = playlist.entryCount;
        addFilesAsDropped(hwndMain, hwndList, batch.paths);
        if (batch.playFirst && playlist.entryCount > before)
            playAddedEntry(before);
    }
}

void selectionChanged()
{
    const int s = querySelection();
    playlist.selectedIndex = s;
    if (s >= 0 && s < playlist.entryCount) {
        WinSetDlgItemText(hwndMain, ID_FILENAME, playlist.fileName[size_t(s)].c_str());
        const std::string& song = playlist.songName[size_t(s)];
        WinSetDlgItemText(hwndMain, ID_SONGNAME,
                          song.empty() ? localText("No songname entered").c_str() : song.c_str());
    } else {
        // Nothing selected: the frame shows what it shows at opening.
        WinSetDlgItemText(hwndMain, ID_FILENAME, localText("No file selected").c_str());
        WinSetDlgItemText(hwndMain, ID_SONGNAME, localText("No songname entered").c_str());
    }
    enableSelectionGroup(s != -1);
}

void command(HWND dialog, USHORT id)
{
    switch (id) {
    case ID_PLAYLIST: playList(); break;
    case ID_STOP: stopPlayback(); break;
    case ID_RANDOMIZE:
        randomizeList();
        enableSelectionGroup(false);  // the refilled list has no selected item
        break;
    case ID_EDIT:
        if (querySelection() != -1)
            WinDlgBox(HWND_DESKTOP, dialog, songEditorDlgProc, NULLHANDLE, DLG_SONGEDIT, nullptr);
        break;
    case ID_SETTINGS:
        WinDlgBox(HWND_DESKTOP, dialog, settingsDlgProc, NULLHANDLE, DLG_SETTINGS, nullptr);
        break;
    case ID_NEXT: nextTrack(); break;
    case ID_PREV: previousTrack(); break;
    case ID_PLAYFILE: WinSendMsg(hwndList, WM_COMMAND, MPFROMSHORT(MI_PLAYFILE), 0); break;
    case ID_ADDFILES: addFiles(dialog); break;
    case ID_REMOVE: WinSendMsg(hwndList, WM_COMMAND, MPFROMSHORT(MI_REMOVE), 0); break;
    default: break;  // DID_OK, DID_CANCEL and the rest do not end the dialog
    }
}

}  // namespace

ListBoxPlace listBoxPlace(HWND dialog)
{
    // Pixels at the design base, through dialog units, to this dialog's pixels.
    POINTL corners[2] = {{LISTBOX_DESIGN_PLACE.x * 4 / DESIGN_CHAR_WIDTH,
                          LISTBOX_DESIGN_PLACE.y * 8 / DESIGN_CHAR_HEIGHT},
                         {(LISTBOX_DESIGN_PLACE.x + LISTBOX_DESIGN_PLACE.cx) * 4 / DESIGN_CHAR_WIDTH,
                          (LISTBOX_DESIGN_PLACE.y + LISTBOX_DESIGN_PLACE.cy) * 8 / DESIGN_CHAR_HEIGHT}};
    WinMapDlgPoints(dialog, corners, 2, TRUE);
    // The group's title takes the height its font needs: the list starts
    // below it, whatever the font's size.
    RECTL inner;
    if (pmQueryGroupContents(WinWindowFromID(dialog, ID_PLAYLISTGROUP), &inner))
        corners[1].y = std::min(corners[1].y, inner.yTop);
    return {corners[0].x, corners[0].y, corners[1].x - corners[0].x, corners[1].y - corners[0].y};
}

void setStartupFiles(std::vector<std::string> paths, bool playFirst)
{
    startupFiles.clear();
    if (!paths.empty())
        startupFiles.push_back({std::move(paths), playFirst});
}

void addHandedOverFiles(std::vector<std::string> paths, bool playFirst)
{
    if (paths.empty())
        return;
    startupFiles.push_back({std::move(paths), playFirst});
    // Before the dialog opens, its initialisation posts the message.
    if (hwndList != NULLHANDLE && WinIsWindow(NULLHANDLE, hwndMain))
        WinPostMsg(hwndMain, WM_ADDSTARTUPFILES, 0, 0);
}

MRESULT mainDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    // Written at the dialog's first message, on the main thread, which is
    // the only one that reads it: the play-all worker sends to the
    // transport's window instead.
    if (hwndMain != hwnd)
        hwndMain = hwnd;
    switch (msg) {
    case WM_INITDLG:
        initialise(hwnd);
        return TRUE;  // the focus is set
    case WM_ADDSTARTUPFILES:
        addStartupFiles();
        return 0;
    case WM_COMMAND:
        command(hwnd, SHORT1FROMMP(mp1));
        return 0;
    case WM_TIMER:
        if (SHORT1FROMMP(mp1) == TID_PLAYTIME) {
            showPlayTime(transportState());
            return 0;
        }
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    case WM_CONTROL:
        if (SHORT2FROMMP(mp1) == LN_SELECT && SHORT1FROMMP(mp1) == ID_PLAYLISTBOX)
            selectionChanged();
        // Enter or a double click on an entry plays it as Play file does.
        if (SHORT2FROMMP(mp1) == LN_ENTER && SHORT1FROMMP(mp1) == ID_PLAYLISTBOX &&
            querySelection() != -1)
            WinSendMsg(hwndList, WM_COMMAND, MPFROMSHORT(MI_PLAYFILE), 0);
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    case WM_CLOSE:
    case WM_QUIT:
    case WM_APPTERMINATENOTIFY:
        WinStoreWindowPos(PROFILE_APP, PROFILE_KEY, hwndMain);
        WinDismissDlg(hwnd, DID_OK);
        return 0;
    default:
        if (isTransportNotice(msg))
            return transportNotice(msg, mp1, mp2);
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}
