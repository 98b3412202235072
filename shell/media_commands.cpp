#include "shell/media_commands.h"

#include "facts/cover_art.h"

#include "platform/pmwin.h"
#include "player/playback.h"
#include "playlist/file_entry.h"
#include "playlist/folder_drop.h"
#include "playlist/playlist.h"
#include "playlist/playlist_store.h"
#include "playlist/readable_file.h"
#include "playlist/split_path.h"
#include "resources/resource_ids.h"
#include "shell/main_dialog.h"

#include <algorithm>

namespace {

bool dialogOpen()
{
    return hwndMain != NULLHANDLE && WinIsWindow(NULLHANDLE, hwndMain);
}

// Runs the button's command as a click does, when the record says the button
// can act; the dialog's own enabled state does not count, so the command
// stays usable from the desktop while a child dialog (Settings..., Edit)
// keeps the dialog disabled.
void pressIf(bool can, ULONG id)
{
    if (dialogOpen() && can)
        WinSendMsg(hwndMain, WM_COMMAND, MPFROMSHORT(USHORT(id)), 0);
}

}  // namespace

MediaState currentMediaState()
{
    if (!dialogOpen())
        return MediaState{};
    MediaState state = mediaStateOf(transportState(), playlist.entryCount);
    // The cover found for the track so far; the finder tells when it has one.
    if (std::optional<NowPlaying> track = state.currentTrack(); track && coverArtWanted())
        if (std::optional<std::string> art = coverArtFinder().cached(track->fullPath); art && !art->empty())
            state.artUrl = fileUrlFromPath(*art);
    return state;
}

void mediaPlay()
{
    if (!dialogOpen() || resumeTrack())
        return;
    // Only from idle: during a play-all's pause between tracks, or while a
    // track is being started, Play has nothing to do.
    if (transportState().mode == PlayMode::Idle && playlist.entryCount > 0)
        WinSendMsg(hwndMain, WM_COMMAND, MPFROMSHORT(ID_PLAYLIST), 0);
}

void mediaPause()
{
    if (dialogOpen())
        pauseTrack();
}

void mediaPlayPause()
{
    const TransportState& state = transportState();
    if (state.paused || !state.canStop())
        mediaPlay();
    else
        mediaPause();
}

void mediaSeekBy(std::chrono::microseconds offset)
{
    const TransportState& state = transportState();
    if (!dialogOpen() || !state.canSeek())
        return;
    const PlayClock::duration target = elapsedTime(state, PlayClock::now()) + offset;
    if (state.track.facts.length && target > *state.track.facts.length) {
        mediaNext();
        return;
    }
    seekTrackTo(std::max(target, PlayClock::duration::zero()));
}

void mediaSetPosition(std::uint64_t entryId, std::chrono::microseconds position)
{
    const TransportState& state = transportState();
    if (!dialogOpen() || !state.canSeek() || entryId != state.track.entryId || position.count() < 0)
        return;
    if (state.track.facts.length && position > *state.track.facts.length)
        return;
    seekTrackTo(position);
}

bool mediaSetVolume(double volume)
{
    const TransportState& state = transportState();
    if (state.playerRuns() && !state.driven)
        return false;
    setPlayerVolume(std::clamp(volume, 0.0, 1.0));
    return true;
}

void mediaStop() { pressIf(transportState().canStop(), ID_STOP); }
void mediaNext() { pressIf(transportState().canSkip(), ID_NEXT); }
void mediaPrevious() { pressIf(transportState().canSkip(), ID_PREV); }

std::string mediaOpenUri(const std::string& url, EntryRefusals& refusals, std::uint64_t& entryId)
{
    if (!dialogOpen())
        return "Quaverly is closing";
    const std::optional<std::string> path = pathFromFileUrl(url);
    if (!path)
        return "Not a local file URL: " + url;
    if (auto folderAnswer = addFolderEntries(*path, refusals, entryId))
        return *folderAnswer;
    if (!isReadableFile(*path)) {
        refusals.noteUnreadable(*path);
        return refusals.message();
    }
    const auto [directory, fileName] = splitPath(*path);
    const AddResult result = addFileEntry(directory, fileName);
    if (result != AddResult::Added) {
        refusals.note(result, *path);
        EntryRefusals thisOne;
        thisOne.note(result, *path);
        return thisOne.message();
    }
    const int index = playlist.entryCount - 1;
    entryId = playlist.entryId[size_t(index)];
    WinSendDlgItemMsg(hwndMain, ID_PLAYLISTBOX, LM_SELECTITEM, MPFROMSHORT(USHORT(index)),
                      MPFROMSHORT(TRUE));
    return {};
}

void mediaPlayEntry(std::uint64_t entryId)
{
    if (!dialogOpen())
        return;
    for (int index = 0; index < playlist.entryCount; ++index) {
        if (playlist.entryId[size_t(index)] != entryId)
            continue;
        WinSendDlgItemMsg(hwndMain, ID_PLAYLISTBOX, LM_SELECTITEM, MPFROMSHORT(USHORT(index)),
                          MPFROMSHORT(TRUE));
        WinSendMsg(hwndList, WM_COMMAND, MPFROMSHORT(MI_PLAYFILE), 0);
        return;
    }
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
