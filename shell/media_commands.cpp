#include "shell/media_commands.h"

#include "platform/pmwin.h"
#include "player/now_playing.h"
#include "player/track_pause.h"
#include "playlist/file_entry.h"
#include "playlist/folder_drop.h"
#include "playlist/playlist.h"
#include "playlist/playlist_store.h"
#include "playlist/readable_file.h"
#include "playlist/split_path.h"
#include "resources/resource_ids.h"
#include "shell/main_dialog.h"

namespace {

bool dialogOpen()
{
    return hwndMain != NULLHANDLE && WinIsWindow(NULLHANDLE, hwndMain);
}

// The button's own state, not its dialog's: a button stays usable from the
// desktop while a child dialog (Settings..., Edit) keeps the dialog disabled.
bool buttonEnabled(ULONG id)
{
    const HWND button = WinWindowFromID(hwndMain, id);
    return button != NULLHANDLE && !(WinQueryWindowULong(button, QWL_STYLE) & WS_DISABLED);
}

void pressIfEnabled(ULONG id)
{
    if (dialogOpen() && buttonEnabled(id))
        WinSendMsg(hwndMain, WM_COMMAND, MPFROMSHORT(USHORT(id)), 0);
}

}  // namespace

MediaState currentMediaState()
{
    MediaState state;
    if (!dialogOpen())
        return state;
    if (trackPaused())
        state.status = PlaybackStatus::Paused;
    else if (buttonEnabled(ID_STOP))
        state.status = PlaybackStatus::Playing;
    state.canGoNext = buttonEnabled(ID_NEXT);
    state.canGoPrevious = buttonEnabled(ID_PREV);
    state.canPlay = playlist.entryCount > 0;
    state.track = nowPlaying();
    return state;
}

void mediaPlay()
{
    if (!dialogOpen() || resumeTrack())
        return;
    if (currentMediaState().status == PlaybackStatus::Stopped && playlist.entryCount > 0)
        WinSendMsg(hwndMain, WM_COMMAND, MPFROMSHORT(ID_PLAYLIST), 0);
}

void mediaPause()
{
    if (dialogOpen() && currentMediaState().status == PlaybackStatus::Playing)
        pauseTrack();
}

void mediaPlayPause()
{
    switch (currentMediaState().status) {
    case PlaybackStatus::Playing: mediaPause(); break;
    case PlaybackStatus::Paused:
    case PlaybackStatus::Stopped: mediaPlay(); break;
    }
}

void mediaStop() { pressIfEnabled(ID_STOP); }
void mediaNext() { pressIfEnabled(ID_NEXT); }
void mediaPrevious() { pressIfEnabled(ID_PREV); }

std::string mediaOpenUri(const std::string& url, EntryRefusals& refusals)
{
    if (!dialogOpen())
        return "Quaverly is closing";
    const std::optional<std::string> path = pathFromFileUrl(url);
    if (!path)
        return "Not a local file URL: " + url;
    if (auto folderAnswer = addFolderAndPlay(*path, refusals))
        return *folderAnswer;
    if (!isReadableFile(*path)) {
        refusals.noteUnreadable(*path);
        return refusals.message();
    }
    const auto [directory, fileName] = splitPath(*path);
    const AddResult result = addFileEntry(directory, fileName);
    if (result != AddResult::Added) {
        refusals.note(result, *path);
        return refusals.message();
    }
    const int index = playlist.entryCount - 1;
    WinSendDlgItemMsg(hwndMain, ID_PLAYLISTBOX, LM_SELECTITEM, MPFROMSHORT(USHORT(index)),
                      MPFROMSHORT(TRUE));
    WinSendMsg(hwndList, WM_COMMAND, MPFROMSHORT(MI_PLAYFILE), 0);
    return {};
}

void mediaRaise()
{
    if (dialogOpen())
        WinSetWindowPos(hwndMain, HWND_TOP, 0, 0, 0, 0,
                        SWP_RESTORE | SWP_SHOW | SWP_ZORDER | SWP_ACTIVATE);
}

void mediaQuit()
{
    // The way a termination signal ends Quaverly: the main dialog (and any
    // dialog open over it) closes as Close does, then the players stop.
    if (dialogOpen())
        WinPostMsg(NULLHANDLE, WM_QUIT, 0, 0);
}
