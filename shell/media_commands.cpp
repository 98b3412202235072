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
#include "shell/session_keeper.h"

#include <algorithm>

namespace {

bool dialogOpen()
{
    return hwndMain != NULLHANDLE && WinIsWindow(NULLHANDLE, hwndMain);
}

// Every media command goes one way: while the main dialog is open (not
// once Quaverly is closing) and the record says the command can act, it
// calls the transport function the button's command calls. The dialog's
// own enabled state does not count, so the commands stay usable from the
// desktop while a child dialog (Settings..., Edit) keeps the dialog
// disabled.
template <typename Command>
void runIf(bool can, Command command)
{
    if (dialogOpen() && can)
        command();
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
    // track is being started, Play has nothing to do. As Play list: from
    // where the last session stopped, when it is brought back.
    runIf(transportState().mode == PlayMode::Idle && playlist.entryCount > 0, sessionPlayList);
}

void mediaPause()
{
    runIf(true, pauseTrack);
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
    const PlayClock::duration target = elapsedTime(state, PlayClock::now()) + offset;
    if (state.track.facts.length && target > *state.track.facts.length)
        runIf(state.canSeek() && state.canSkip(), nextTrack);  // past its end: as Next
    else
        runIf(state.canSeek(), [&] { seekTrackTo(std::max(target, PlayClock::duration::zero())); });
}

void mediaSetPosition(std::uint64_t entryId, std::chrono::microseconds position)
{
    const TransportState& state = transportState();
    const bool withinTrack = entryId == state.track.entryId && position.count() >= 0 &&
                             !(state.track.facts.length && position > *state.track.facts.length);
    runIf(state.canSeek() && withinTrack, [&] { seekTrackTo(position); });
}

bool mediaSetVolume(double volume)
{
    const TransportState& state = transportState();
    if (state.playerRuns() && !state.driven)
        return false;
    setPlayerVolume(std::clamp(volume, 0.0, 1.0));
    return true;
}

void mediaStop() { runIf(transportState().canStop(), stopPlayback); }
void mediaNext() { runIf(transportState().canSkip(), nextTrack); }
void mediaPrevious() { runIf(transportState().canSkip(), previousTrack); }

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
        // Selected as a click selects it, so the list shows what plays and
        // Play file plays it again.
        WinSendDlgItemMsg(hwndMain, ID_PLAYLISTBOX, LM_SELECTITEM, MPFROMSHORT(USHORT(index)),
                          MPFROMSHORT(TRUE));
        playSelectedFile(index);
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
