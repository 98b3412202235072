// The play-all worker: plays the entries in order, one session at a time,
// with a pause after each track, and ends at the end of the list, at a stop
// request, or when the player cannot be run. A stop request (Stop, Play list,
// Play file, closing) comes with the platform's thread end, which makes
// every wait of the worker return at once: after each blocking call the
// worker looks at the request first and ends without another step.
#include "player/playback.h"

#include "platform/doscalls.h"
#include "platform/pmwin.h"
#include "player/error_box.h"
#include "player/player_command.h"
#include "player/player_errors.h"
#include "player/player_program.h"
#include "player/player_session.h"
#include "playlist/playlist.h"
#include "resources/texts.h"
#include "shell/main_dialog.h"
#include "shell/settings.h"

#include <cstring>

namespace {

constexpr ULONG PAUSE_AFTER_TRACK_MS = 1000;

struct SessionEnd {
    APIRET rc = NO_ERROR;  // of the queue read; the rest is valid only when 0
    USHORT exitStatus = 0;
};

// Blocks on the termination queue until the notice of this session's end
// arrives. Notices of other sessions (a single play, or the session of a
// worker that was ended) are taken off and passed over.
SessionEnd waitForSessionEnd(ULONG session)
{
    for (;;) {
        REQUESTDATA request{};
        ULONG length = 0;
        void* data = nullptr;
        BYTE priority = 0;
        SessionEnd end;
        end.rc = DosReadQueue(playback.queueHandle, &request, &length, &data, 0, DCWW_WAIT,
                              &priority, 0);
        if (end.rc != NO_ERROR)
            return end;
        SESSIONENDNOTICE notice{};  // id 0 names no session
        if (data && length >= sizeof notice)
            std::memcpy(&notice, data, sizeof notice);
        DosFreeMem(data);
        if (notice.idSession == USHORT(session)) {
            end.exitStatus = notice.usResult;
            return end;
        }
    }
}

// After a stop request: the buttons and the status line are Stop's to set.
[[noreturn]] void endOnStopRequest()
{
    playback.singlePlaying = 0;
    playback.playAllRunning = 0;
    DosExit(EXIT_THREAD, 0);
}

// After a failure: the play-all ends, then the box is shown. It counts as
// ended before the box, so a Stop meanwhile never waits for the user.
void endOnFailure(const std::string& text, ULONG code)
{
    enableTransportGroup(false);
    setStatusText(IDLE_STATUS_TEXT);
    playback.playAllRunning = 0;
    showErrorBox(text, code);
}

}  // namespace

void playAllWorker(ULONG)
{
    // Play list has cleared the stop request and set the index and the
    // running flag before it created this thread.
    const std::int32_t count = entryCountSnapshot();
    for (;;) {
        std::int32_t index = playback.playAllIndex;
        if (index < 0) {
            // Prev took the index below the first entry; it plays next.
            playback.playAllIndex.compare_exchange_strong(index, 0);
            continue;
        }
        if (index >= count)
            break;
        // A whole entry, read at once; a slot emptied by Remove or Clear
        // list since the start ends the list here.
        std::optional<PlaylistEntry> entry = entrySnapshot(index);
        if (!entry)
            break;
        const Settings player = playerSettingsSnapshot();
        if (APIRET rc = checkPlayerProgram(player.playerPath); rc != NO_ERROR) {
            endOnFailure(playerMissingText(player.playerPath, rc), rc);
            return;
        }

        WinSendMsg(hwndMain, WM_TRACKSTARTED, MPFROMSHORT(USHORT(index)), 0);
        if (playback.stopRequested == 1)
            endOnStopRequest();
        if (!WinIsWindow(NULLHANDLE, hwndMain)) {
            // The main dialog has closed: Quaverly is ending, nothing more starts.
            playback.playAllRunning = 0;
            return;
        }

        playback.skipRequested = 0;
        const SessionStart start = startPlayerSessionQuietly(buildPlayerCommand(player, *entry));
        if (playback.stopRequested == 1) {
            // A stop that came while the track was starting: the start was
            // refused, or its session is the current one, which the
            // stopping thread stops once the worker has ended.
            endOnStopRequest();
        }
        if (start.rc != NO_ERROR) {
            endOnFailure("DosStartSession error, rc=", start.rc);
            return;
        }
        // A Next or Prev that came while the track was starting may have
        // stopped the previous session instead of this one.
        if (playback.skipRequested == 1)
            DosStopSession(STOP_SESSION_SPECIFIED, start.sessionId);

        const SessionEnd end = waitForSessionEnd(start.sessionId);
        if (playback.stopRequested == 1)
            endOnStopRequest();
        if (end.rc != NO_ERROR) {
            DosStopSession(STOP_SESSION_SPECIFIED, start.sessionId);
            endOnFailure("DosReadQueue error, rc=", end.rc);
            return;
        }
        if (playerCouldNotRun(end.exitStatus)) {
            endOnFailure(playerNotRunText(player.playerPath), end.exitStatus);
            return;
        }
        // The pause between tracks; a stop request ends it at once.
        DosSleep(PAUSE_AFTER_TRACK_MS);
        if (playback.stopRequested == 1)
            endOnStopRequest();
        DosStopSession(STOP_SESSION_SPECIFIED, start.sessionId);  // over already: no change
        playback.singlePlaying = 0;
        ++playback.playAllIndex;
    }
    // The end of the list: the last playing text stays.
    enableTransportGroup(false);
    playback.playAllRunning = 0;
}
