// The play-all worker: plays the entries in order, one session at a time,
// with a pause after each track, and ends at the end of the list, at a stop
// request, or when the player cannot be run. A stop request (Stop, Play list,
// Play file, closing) comes with the platform's thread end, which makes
// every wait of the worker return at once: after each blocking call the
// worker looks at the request first and ends without another step.
//
// The worker changes no state the views show: it tells the main thread
// through synchronous notices to the transport window (track announced,
// player started, player ended, list over), and the main thread changes the
// transport record. A single play's watcher does the same for one session.
#include "player/playback.h"

#include "platform/doscalls.h"
#include "platform/pmwin.h"
#include "player/error_box.h"
#include "player/player_command.h"
#include "player/player_program.h"
#include "player/player_session.h"
#include "player/track_start.h"
#include "player/track_facts_reader.h"
#include "playlist/playlist.h"
#include "resources/texts.h"

namespace {

constexpr ULONG PAUSE_AFTER_TRACK_MS = 1000;

void notify(ULONG msg, ULONG value, const void* details = nullptr)
{
    // Sent, not posted: details lives on the sender's stack until it returns.
    WinSendMsg(transportWindow(), msg, MPFROMLONG(value), MPFROMP(details));
}

// After a stop request: the one who asked sets the record.
[[noreturn]] void endOnStopRequest()
{
    DosExit(EXIT_THREAD, 0);
}

// After a failure: the play-all ends, then the box is shown. It counts as
// ended before the box, so a Stop meanwhile never waits for the user.
void endOnFailure(const std::string& text, ULONG code)
{
    notify(WM_PLAYALLENDED, 0);
    showErrorBox(text, code);
}

}  // namespace

void playAllWorker(ULONG)
{
    // Play list has cleared the stop request and set the index before it
    // created this thread.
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
        const PlayerSettings player = currentPlayerSettings();
        if (APIRET rc = checkPlayerProgram(player.playerPath); rc != NO_ERROR) {
            endOnFailure(playerMissingText(player.playerPath, rc), rc);
            return;
        }

        // The track's facts (title, artist, album, length) are read here,
        // off the main thread, unless the reader has them already; the
        // main thread takes them from its cache at the notice.
        trackFactsReader().factsNow(entry->fullPath());
        notify(WM_TRACKSTARTED, USHORT(index));
        if (playback.stopRequested == 1)
            endOnStopRequest();
        if (!WinIsWindow(NULLHANDLE, transportWindow()))
            return;  // the main dialog has closed: Quaverly is ending, nothing more starts

        if (entryFileGone(*entry)) {
            // Nothing to play: said, and on to the next after the usual pause.
            notify(WM_TRACKMISSING, USHORT(index));
            if (playback.stopRequested == 1)
                endOnStopRequest();
            DosSleep(PAUSE_AFTER_TRACK_MS);
            if (playback.stopRequested == 1)
                endOnStopRequest();
            ++playback.playAllIndex;
            continue;
        }

        playback.skipRequested = 0;
        const TrackStart trackStart = startTrack(player, *entry);
        const SessionStart& start = trackStart.session;
        if (playback.stopRequested == 1) {
            // A stop that came while the track was starting: the start was
            // refused, or its session is the current one, which the
            // stopping thread stops once the worker has ended.
            endOnStopRequest();
        }
        if (start.rc != NO_ERROR) {
            endOnFailure(localText(QT_TRANSLATE_NOOP("Quaverly", "DosStartSession error, rc=")), start.rc);
            return;
        }
        if (trackStart.refused()) {
            // No player ran: the track's failure is told as a player's end
            // would tell it, and the list goes on after the pause.
            const SessionEnd refused = refusedEnd(trackStart.refusal);
            notify(WM_PLAYERENDED, 0, &refused);
            if (playback.stopRequested == 1)
                endOnStopRequest();
            DosSleep(PAUSE_AFTER_TRACK_MS);
            if (playback.stopRequested == 1)
                endOnStopRequest();
            ++playback.playAllIndex;
            continue;
        }
        // A Next or Prev that came while the track was starting may have
        // stopped the previous session instead of this one.
        if (playback.skipRequested == 1)
            DosStopSession(STOP_SESSION_SPECIFIED, start.sessionId);
        else
            WinSendMsg(transportWindow(), WM_PLAYERSTARTED, MPFROMLONG(start.sessionId),
                       MPFROMLONG(startKindOf(trackStart.driven(), trackStart.parametersRefused)));

        SessionEnd end = waitForSessionEnd(start.sessionId);
        if (playback.stopRequested == 1)
            endOnStopRequest();
        if (end.rc != NO_ERROR) {
            DosStopSession(STOP_SESSION_SPECIFIED, start.sessionId);
            endOnFailure(localText(QT_TRANSLATE_NOOP("Quaverly", "DosReadQueue error, rc=")), end.rc);
            return;
        }
        completeSessionEnd(start.sessionId, end);
        notify(WM_PLAYERENDED, start.sessionId, &end);
        if (playback.stopRequested == 1)
            endOnStopRequest();
        if (playerCouldNotRun(end.exitStatus)) {
            endOnFailure(playerNotRunText(player.playerPath), end.exitStatus);
            return;
        }
        // The pause between tracks; a stop request ends it at once.
        DosSleep(PAUSE_AFTER_TRACK_MS);
        if (playback.stopRequested == 1)
            endOnStopRequest();
        DosStopSession(STOP_SESSION_SPECIFIED, start.sessionId);  // over already: no change
        ++playback.playAllIndex;
    }
    // The end of the list: nothing plays any more.
    notify(WM_PLAYALLENDED, 0);
}

void singlePlayWatcher(ULONG session)
{
    // Ended by the thread end (Stop, a new play, closing), the wait takes no
    // notice and nothing is sent.
    SessionEnd end = waitForSessionEnd(session);
    if (end.rc != NO_ERROR)
        return;
    completeSessionEnd(session, end);
    notify(WM_PLAYERENDED, session, &end);
}
