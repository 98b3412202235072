// The play-all worker: plays the entries one session at a time, with a
// pause after each track, in the list's order or a shuffled one, and ends at
// the end of the list (a repeated list starts again instead), at a stop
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
#include "facts/cover_art.h"
#include "player/error_box.h"
#include "player/player_command.h"
#include "player/player_program.h"
#include "player/play_order.h"
#include "player/player_session.h"
#include "player/track_start.h"
#include "player/worker_hand_over.h"
#include "facts/track_facts_reader.h"
#include "playlist/playlist.h"
#include "resources/texts.h"

#include <random>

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

// Whether a track's player ended with a failure of the track's own: its
// driver's verdict, or a plain player's exit status.
bool endedInFailure(const SessionEnd& end)
{
    return end.driven ? end.drivenFailure.has_value() : end.exitStatus != 0;
}

// A track that gets no player (its file is gone, or it was refused): told,
// then on to the next after the usual pause; it counts as started and not
// played, for the repeat's rule.
void passOver(WorkerHandOver& handOver)
{
    if (handOver.stopAsked())
        endOnStopRequest();
    DosSleep(PAUSE_AFTER_TRACK_MS);
    if (handOver.stopAsked())
        endOnStopRequest();
    handOver.advance();
}

// A repeated list of which a whole round failed ends, said once.
void endOnRepeatFailing()
{
    notify(WM_PLAYALLENDED, 0);
    const std::string text =
        localText(QT_TRANSLATE_NOOP("Quaverly", "No track of the list could be played; the repeat has stopped."));
    WinMessageBox(HWND_DESKTOP, NULLHANDLE, text.c_str(), ERROR_TITLE, 0, MB_OK | MB_ERROR);
}

// A round's order over the list as it is now.
PlayOrder newRound(std::mt19937& random)
{
    if (workerHandOver().shuffle())
        return PlayOrder::shuffled(entryIdsSnapshot(), random);
    return PlayOrder::listOrder(entryCountSnapshot());
}

// Changes the round's order to the one shuffle now asks for, at position
// (the next to play); returns the position to go on from. Into a shuffled
// order: what was played before keeps its positions, the rest follows at
// random. Back to the list's order: on after the entry played last.
std::int32_t reorder(PlayOrder& order, std::int32_t position, std::mt19937& random)
{
    const std::vector<std::uint64_t> listIds = entryIdsSnapshot();
    if (workerHandOver().shuffle()) {
        order = PlayOrder::shuffledAfter(order.idsBefore(position, listIds), listIds, random);
        return position;
    }
    std::int32_t next = 0;
    if (position > 0 && position <= order.size())
        if (std::optional<PlacedEntry> last = entrySnapshotById(order.idAt(position - 1)))
            next = last->index + 1;
    order = PlayOrder::listOrder(std::int32_t(listIds.size()));
    return next;
}

}  // namespace

void playAllWorker(ULONG)
{
    // Play list has prepared the hand-over before it created this thread.
    WorkerHandOver& handOver = workerHandOver();
    std::mt19937 random{std::random_device{}()};
    PlayOrder order = newRound(random);
    // This round's tracks: those whose player was started, and those of
    // them that played (did not end with a failure of their own).
    int startedThisRound = 0;
    int playedThisRound = 0;
    for (;;) {
        const std::int32_t position = handOver.position();
        if (position < 0) {
            // Prev took the position below the first; the first plays next.
            handOver.movePosition(position, 0);
            continue;
        }
        if (order.isShuffled() != handOver.shuffle()) {
            // Shuffle switched during the round: it goes on from here in
            // the new order, every entry still once per round.
            const std::int32_t next = reorder(order, position, random);
            if (next != position)
                handOver.movePosition(position, next);
            continue;
        }

        std::optional<PlacedEntry> placed;
        if (position < order.size()) {
            if (order.isShuffled()) {
                placed = entrySnapshotById(order.idAt(position));
                if (!placed) {
                    // Removed since the round started: skipped.
                    handOver.movePosition(position, position + 1);
                    continue;
                }
            } else if (std::optional<PlaylistEntry> entry = entrySnapshot(position)) {
                // A whole entry, read at once; a slot emptied by Remove or
                // Clear list since the start ends the round here.
                placed = PlacedEntry{position, std::move(*entry)};
            }
        }
        if (!placed) {
            // The round is over. A repeated list starts again at the top
            // with the entries it holds now, unless no track of this round
            // played: then it would only fail again and again.
            const bool repeat = handOver.loopMode() == LoopMode::Playlist;
            if (repeat && startedThisRound > 0 && playedThisRound == 0) {
                endOnRepeatFailing();
                return;
            }
            if (!repeat || playedThisRound == 0)
                break;  // the end, or a repeated list left with no entry
            order = newRound(random);
            startedThisRound = 0;
            playedThisRound = 0;
            handOver.movePosition(position, 0);
            continue;
        }
        const int index = placed->index;
        const PlaylistEntry& entry = placed->entry;
        const PlayerSettings player = currentPlayerSettings();
        if (APIRET rc = checkPlayerProgram(player.playerPath); rc != NO_ERROR) {
            endOnFailure(playerMissingText(player.playerPath, rc), rc);
            return;
        }

        // The track's facts (title, artist, album, length) are read here,
        // off the main thread, unless the reader has them already; the
        // main thread takes them from its cache at the notice.
        trackFactsReader().factsNow(entry.fullPath());
        // So is its cover, when the desktop shows one.
        if (coverArtWanted())
            coverArtFinder().findNow(entry.fullPath());
        notify(WM_TRACKSTARTED, USHORT(index));
        if (handOver.stopAsked())
            endOnStopRequest();
        if (!WinIsWindow(NULLHANDLE, transportWindow()))
            return;  // the main dialog has closed: Quaverly is ending, nothing more starts

        handOver.startingTrack();
        const TrackStart trackStart = startTrack(player, entry);
        const SessionStart& start = trackStart.session;
        // Recorded before the look at the stop request, so a Stop either
        // stops this session or is seen here.
        if (start.rc == NO_ERROR && !trackStart.refused())
            handOver.recordSession({start.sessionId, start.pid});
        if (handOver.stopAsked()) {
            // A stop that came while the track was starting: the start was
            // refused, or its session is the current one, which the
            // stopping thread stops once the worker has ended.
            endOnStopRequest();
        }
        if (start.rc != NO_ERROR) {
            endOnFailure(localText(QT_TRANSLATE_NOOP("Quaverly", "DosStartSession error, rc=")), start.rc);
            return;
        }
        ++startedThisRound;
        if (trackStart.refused()) {
            // No player ran (its file is gone): the track's failure is told
            // as a player's end would tell it.
            const SessionEnd refused = refusedEnd(trackStart.refusal);
            notify(WM_PLAYERENDED, 0, &refused);
            passOver(handOver);
            continue;
        }
        // A Next or Prev that came while the track was starting may have
        // stopped the previous session instead of this one.
        if (handOver.skipAsked())
            DosStopSession(STOP_SESSION_SPECIFIED, start.sessionId);
        else
            WinSendMsg(transportWindow(), WM_PLAYERSTARTED, MPFROMLONG(start.sessionId),
                       MPFROMLONG(startKindOf(trackStart.driven(), trackStart.parametersRefused)));

        SessionEnd end = waitForSessionEnd(start.sessionId);
        if (handOver.stopAsked())
            endOnStopRequest();
        if (end.rc != NO_ERROR) {
            DosStopSession(STOP_SESSION_SPECIFIED, start.sessionId);
            endOnFailure(localText(QT_TRANSLATE_NOOP("Quaverly", "DosReadQueue error, rc=")), end.rc);
            return;
        }
        completeSessionEnd(start.sessionId, end);
        notify(WM_PLAYERENDED, start.sessionId, &end);
        if (handOver.stopAsked())
            endOnStopRequest();
        if (playerCouldNotRun(end.exitStatus)) {
            endOnFailure(playerNotRunText(player.playerPath), end.exitStatus);
            return;
        }
        // A player ended by Next or Prev has not failed, whatever its status.
        const bool failed = endedInFailure(end) && !handOver.skipAsked();
        if (!failed)
            ++playedThisRound;
        // The pause between tracks; a stop request ends it at once.
        DosSleep(PAUSE_AFTER_TRACK_MS);
        if (handOver.stopAsked())
            endOnStopRequest();
        DosStopSession(STOP_SESSION_SPECIFIED, start.sessionId);  // over already: no change
        // Repeat track plays a track that ended by itself again; a Next or
        // Prev (also one during the pause) moves on, and a failed track is
        // not tried again.
        if (handOver.loopMode() == LoopMode::Track && !failed && !handOver.skipAsked())
            continue;
        handOver.advance();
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
