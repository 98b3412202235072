#include "shell/main_dialog.h"
#include "shell/main_dialog_controls.h"
#include "shell/media_commands.h"
#include "shell/instance_label.h"
#include "shell/media_control.h"
#include "shell/session_keeper.h"
#include "shell/play_mode_indicator.h"

#include "extra/settings_dialog.h"
#include "player/display_text.h"
#include "player/playback.h"
#include "playlist/add_files.h"
#include "playlist/list_reading.h"
#include "playlist/playlist_drop.h"
#include "playlist/playlist.h"
#include "playlist/playlist_store.h"
#include "playlist/playlist_window.h"
#include "resources/resource_ids.h"
#include "resources/texts.h"
#include "shell/settings.h"
#include "shell/startup.h"
#include "shell/transport_controls.h"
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

// What the status line shows while a list or folder is read for longer
// than a moment; empty otherwise. Main thread.
std::string listReadingText;

PlayerSettings playerSettingsNow()
{
    return playerSettingsSnapshot();
}

// The time row's clock: while the track's time runs, one tick at each of
// its whole seconds, so the time changes once a second and nothing wakes up
// while nothing plays, while paused or once the length is reached.
void tickPlayTime(const TransportState& state, PlayClock::time_point now)
{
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

// The dialog's view of the transport: Next, Prev and Stop, the status line,
// the time row and the entry marked in the list, drawn from the record alone.
void showTransport(const TransportState& state)
{
    if (!WinIsWindow(NULLHANDLE, hwndMain))
        return;
    const PlayClock::time_point now = PlayClock::now();
    WinEnableWindow(WinWindowFromID(hwndMain, ID_NEXT), state.canSkip() ? TRUE : FALSE);
    WinEnableWindow(WinWindowFromID(hwndMain, ID_PREV), state.canSkip() ? TRUE : FALSE);
    WinEnableWindow(WinWindowFromID(hwndMain, ID_STOP), state.canStop() ? TRUE : FALSE);
    // A reading in progress has the line; the clock goes on meanwhile.
    setStatusText(listReadingText.empty() ? statusText(state, now).c_str() : listReadingText.c_str());
    showPlayingEntry(state);
    showTransportControls(state, now);
    tickPlayTime(state, now);
}

// The playlist's view of a lasting reading: its count in the status line,
// and the transport's text back once it is over.
void showListReading(const char* text)
{
    listReadingText = text ? text : "";
    showTransport(transportState());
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
    provideMainDialogOperations(&mainDialogControls);
    setListReadingView(showListReading);
    showTransport(transportState());
}

void restoreThenAddStartupFiles()
{
    restoreSession();
    if (!startupFiles.empty() && WinIsWindow(NULLHANDLE, hwndMain))
        WinPostMsg(hwndMain, WM_ADDSTARTUPFILES, 0, 0);
}

// After the first paint: a tick, which comes once the painted window is on
// the screen and everything queued meanwhile has been handled.
void restoreAfterFirstPaint()
{
    if (WinIsWindow(NULLHANDLE, hwndMain))
        WinStartTimer(hab, hwndMain, TID_SESSIONRESTORE, 1);
}

void initialise(HWND dialog)
{
    const ListBoxPlace place = listBoxPlace(dialog);
    hwndList = WinCreateWindow(dialog, WC_LISTBOX, "", WS_VISIBLE, place.x, place.y, place.cx,
                               place.cy, dialog, HWND_TOP, ID_PLAYLISTBOX, nullptr, nullptr);
    previousListProc = WinSubclassWindow(hwndList, playlistWindowProc);
    initTransportControls(dialog);
    connectParts(dialog);
    WinSetWindowText(dialog, instanceWindowTitle().c_str());
    // Beside the other Quaverlys that run, not on top of them: right and up
    // (the template puts the first near the bottom of the screen).
    if (const int offset = instanceWindowOffset(); offset > 0) {
        SWP at;
        if (WinQueryWindowPos(dialog, &at))
            WinSetWindowPos(dialog, NULLHANDLE, at.x + offset, at.y + offset, 0, 0, SWP_MOVE);
    }
    WinStoreWindowPos(PROFILE_APP, PROFILE_KEY, dialog);
    pmSetStatusLine(WinWindowFromID(dialog, ID_STATUS));
    startPlayModeIndicator(dialog);
    // The list has the focus at opening.
    WinSetFocus(HWND_DESKTOP, hwndList);
    connectSessionKeeper(dialog);
    // A remembered list comes back after the first paint, so the window
    // shows as soon as without one; the files of the launch follow it.
    if (sessionToRestore())
        pmAfterFirstPaint(dialog, restoreAfterFirstPaint);
    else {
        restoreSession();
        if (!startupFiles.empty())
            WinPostMsg(dialog, WM_ADDSTARTUPFILES, 0, 0);
    }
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

// Files from the command line go in as a drop on the list would bring them,
// each batch as one addition in the order they came.
void addStartupFiles()
{
    std::vector<FileBatch> batches;
    batches.swap(startupFiles);
    for (FileBatch& batch : batches) {
        std::function<void(int)> added;
        if (batch.playFirst)
            added = playAddedEntry;
        addFilesAsDropped(hwndMain, batch.paths, std::move(added));
    }
}

void selectionChanged()
{
    const int s = querySelection();
    playlist.selectedIndex = s;
    if (s >= 0 && s < playlist.entryCount) {
        WinSetDlgItemText(hwndMain, ID_FILENAME, shownOutsideText(playlist.fileName[size_t(s)]).c_str());
        const std::string& song = playlist.songName[size_t(s)];
        WinSetDlgItemText(hwndMain, ID_SONGNAME,
                          song.empty() ? localText("No songname entered").c_str() : shownOutsideText(song).c_str());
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
    case ID_PLAYLIST: sessionPlayList(); break;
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
    case MI_LOADLIST:
    case MI_SAVELIST: WinSendMsg(hwndList, WM_COMMAND, MPFROMSHORT(id), 0); break;
    // Esc: a list or folder being read is read no further (Stop is playback's).
    case DID_CANCEL: cancelListReading(); break;
    default: transportKeyCommand(id); break;  // DID_OK and the rest do not end the dialog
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
        // Files handed over before the remembered list is back come after it.
        if (!sessionToRestore())
            addStartupFiles();
        return 0;
    case WM_COMMAND:
        command(hwnd, SHORT1FROMMP(mp1));
        return 0;
    case WM_TIMER:
        if (SHORT1FROMMP(mp1) == TID_PLAYTIME) {
            const PlayClock::time_point now = PlayClock::now();
            showTransportTime(transportState(), now);
            tickPlayTime(transportState(), now);
            return 0;
        }
        if (SHORT1FROMMP(mp1) == TID_SESSIONRESTORE) {
            WinStopTimer(hab, hwnd, TID_SESSIONRESTORE);
            restoreThenAddStartupFiles();
            return 0;
        }
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    case WM_CONTROL:
        if (transportControlNotice(SHORT1FROMMP(mp1), SHORT2FROMMP(mp1), LONGFROMMP(mp2)))
            return 0;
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
        // The reader ends here, so no thread of it outlives the dialog.
        dropListReadings();
        WinStoreWindowPos(PROFILE_APP, PROFILE_KEY, hwndMain);
        WinDismissDlg(hwnd, DID_OK);
        return 0;
    case WM_DESTROY:
        // A part that calls an operation from here on finds no dialog and
        // changes nothing, rather than reaching a window that is going.
        provideMainDialogOperations(nullptr);
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    default:
        if (isTransportNotice(msg))
            return transportNotice(msg, mp1, mp2);
        if (isSessionNotice(msg))
            return sessionNotice(msg, mp1, mp2);
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}
