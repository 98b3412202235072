// The transport commands on the main thread: Play list, Stop, Next, Prev,
// Play this file, Stop playing, and the worker's track notice.
#include "player/playback.h"

#include "platform/doscalls.h"
#include "platform/pmwin.h"
#include "player/error_box.h"
#include "player/player_command.h"
#include "player/player_errors.h"
#include "player/now_playing.h"
#include "player/player_program.h"
#include "player/session_launcher.h"
#include "player/track_pause.h"
#include "playlist/playlist.h"
#include "resources/resource_ids.h"
#include "resources/texts.h"
#include "shell/main_dialog.h"
#include "shell/settings.h"

namespace {

constexpr ULONG WORKER_STACK_SIZE = 0x8000;

// Stopping a session that has ended already changes nothing. A paused
// session is continued by the stop itself, so it can act on its SIGTERM.
void stopCurrentSession()
{
    forgetPause();
    DosStopSession(STOP_SESSION_SPECIFIED, playback.sessionId);
}

void enableStopButton(bool enable)
{
    WinEnableWindow(WinWindowFromID(hwndMain, ID_STOP), enable ? TRUE : FALSE);
}

// Takes the end notices nobody waits for off the termination queue: those
// of single plays, and of a worker's sessions after the worker. Only while
// no worker runs, so no notice a worker waits for is taken.
void releaseUnreadNotices()
{
    if (playback.queueHandle == 0)
        return;
    REQUESTDATA request;
    ULONG length;
    void* data;
    BYTE priority;
    while (DosReadQueue(playback.queueHandle, &request, &length, &data, 0, DCWW_NOWAIT, &priority,
                        0) == NO_ERROR)
        DosFreeMem(data);
}

}  // namespace

void endAllPlaying()
{
    // The request first: the worker, its every wait ended by the thread
    // end, looks at it and ends without another step. Once the end returns,
    // the session it started last is the current session.
    playback.stopRequested = 1;
    if (playback.workerThreadId != 0)
        DosKillThread(playback.workerThreadId);
    playback.playAllRunning = 0;
    playback.singlePlaying = 0;
    stopCurrentSession();
    releaseUnreadNotices();
}

void playList()
{
    endAllPlaying();
    // The worker's flags are set before it exists, so a Stop that comes
    // before its first step still finds it running and is not lost.
    playback.stopRequested = 0;
    playback.playAllIndex = 0;
    playback.playAllRunning = 1;
    const APIRET rc = DosCreateThread(&playback.workerThreadId, playAllWorker, 0,
                                      CREATE_READY | STACK_SPARSE, WORKER_STACK_SIZE);
    if (rc != NO_ERROR) {
        playback.playAllRunning = 0;
        enableTransportGroup(false);
        setStatusText(IDLE_STATUS_TEXT);
        showErrorBox("DosCreateThread, rc=", rc);
        return;
    }
    // The worker reaches the buttons only through this thread, so its own
    // disabling at the end of an empty list always comes after this.
    enableTransportGroup(true);
}

void stopPlayback()
{
    if (playback.playAllRunning == 1) {
        // The worker ends at once wherever it waits (a track, the pause, its
        // notice to this thread), then its player is stopped: Stop holds
        // this thread only until the player has ended.
        endAllPlaying();
        enableTransportGroup(false);
    } else {
        stopCurrentSession();
        playback.singlePlaying = 0;
        playback.playAllRunning = 0;
        enableStopButton(false);
    }
    setStatusText(IDLE_STATUS_TEXT);
}

void nextTrack()
{
    playback.skipRequested = 1;
    stopCurrentSession();
}

void previousTrack()
{
    // The worker adds 1 after the track, so taking 2 off plays the previous
    // entry next; at 0 nothing is taken off and Prev acts as Next.
    std::int32_t index = playback.playAllIndex;
    while (index > 0 && !playback.playAllIndex.compare_exchange_weak(index, index - 2)) {
    }
    nextTrack();
}

void playSelectedFile()
{
    const int selected = querySelection();
    if (selected == -1)
        return;
    playlist.selectedIndex = selected;

    // One player at a time: a play-all or another file ends here, so Next
    // and Prev have nothing left to act on.
    endAllPlaying();
    enableTransportGroup(false);

    std::optional<PlaylistEntry> entry = entrySnapshot(selected);
    if (!entry) {
        setStatusText(IDLE_STATUS_TEXT);
        return;
    }
    // A player that cannot run is reported, and nothing plays.
    const Settings player = playerSettingsSnapshot();
    if (APIRET rc = checkPlayerProgram(player.playerPath); rc != NO_ERROR) {
        setStatusText(IDLE_STATUS_TEXT);
        showErrorBox(playerMissingText(player.playerPath, rc), rc);
        return;
    }
    if (startPlayerSession(buildPlayerCommand(player, *entry)).rc != NO_ERROR) {
        setStatusText(IDLE_STATUS_TEXT);
        return;
    }
    setStatusText(playingText(selected).c_str());
    noteTrackStarted(selected);
    playback.singlePlaying = 1;
    playback.playAllRunning = 0;
    enableStopButton(true);
}

void stopSelectedFile()
{
    if (playback.singlePlaying != 1)
        return;
    stopCurrentSession();
    setStatusText(IDLE_STATUS_TEXT);
    playback.singlePlaying = 0;
    enableStopButton(false);
}

MRESULT onTrackStarted(int index)
{
    DosBeep(500, 100);
    const std::string text = playingText(index);
    if (!text.empty())
        setStatusText(text.c_str());
    noteTrackStarted(index);
    return 0;
}
