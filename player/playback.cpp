// The transport commands on the main thread: Play list, Stop, Next, Prev,
// Play this file, Stop playing, pause and resume, and the notices of the
// worker and of a single play's watcher.
#include "player/playback.h"

#include "platform/doscalls.h"
#include "platform/pmwin.h"
#include "player/error_box.h"
#include "player/player_command.h"
#include "player/player_program.h"
#include "player/player_driver.h"
#include "player/player_session.h"
#include "player/track_start.h"
#include "player/worker_hand_over.h"
#include "facts/track_facts_reader.h"
#include "playlist/playlist.h"
#include "resources/texts.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <utility>

namespace {

constexpr ULONG WORKER_STACK_SIZE = 0x8000;
constexpr ULONG WATCHER_STACK_SIZE = 0x8000;

// Written by the main thread when its dialog opens; read by the worker.
std::atomic<HWND> g_window{NULLHANDLE};
std::atomic<GoneFileCheck> g_goneFileCheck{nullptr};

// The entry's record with the facts its file gave when it started.
NowPlaying trackOf(int index, const std::optional<PlaylistEntry>& entry,
                   const std::optional<TrackFacts>& facts)
{
    NowPlaying track;
    if (entry) {
        track.index = index;
        track.entryId = entry->id;
        track.fileName = entry->fileName;
        track.songName = entry->songName;
        track.fullPath = entry->fullPath();
        if (facts)
            track.facts = *facts;
    }
    return track;
}

// Nothing plays any more; the volume, the play modes and the count of
// confirmed seeks are the user's and the views', not the track's, and stay.
void becomeIdle(TransportState& s)
{
    TransportState idle;
    idle.seekCount = s.seekCount;
    idle.volume = s.volume;
    idle.loop = s.loop;
    idle.shuffle = s.shuffle;
    s = std::move(idle);
}

// The track's time stands still from now on: paused, or its player ended.
void holdTime(PlayTime& time)
{
    time.hold(PlayClock::now());
}

// No player runs for the record any more (stopped, or ended by itself):
// nothing can be paused, and the track's time stands where it is.
void playerGone(TransportState& s)
{
    s.session = 0;
    s.paused = false;
    s.driven = false;
    holdTime(s.time);
}

// A track that ended by itself with a failure: a non-zero exit or a signal,
// except the 126 and 127 of a player that could not run at all, which the
// "player cannot run" box reports instead.
// A driven track failed when its driver says so, whatever the exit status.
std::optional<PlayerFailure> failureOf(const NowPlaying& track, const SessionEnd* end)
{
    if (!end || playerCouldNotRun(end->exitStatus))
        return std::nullopt;
    if (end->driven) {
        if (!end->drivenFailure)
            return std::nullopt;
        return PlayerFailure{track.fileName, end->exitStatus, *end->drivenFailure};
    }
    if (end->exitStatus == 0)
        return std::nullopt;
    return PlayerFailure{track.fileName, end->exitStatus, end->errorLine};
}

// The parameters the status line last said do not suit the driver: it
// says so once for them. Main thread.
std::string g_parametersNoted;
bool g_parametersNotedOnce = false;

bool firstPlainInstead()
{
    const std::string params = currentPlayerSettings().playerParams;
    if (g_parametersNotedOnce && params == g_parametersNoted)
        return false;
    g_parametersNoted = params;
    g_parametersNotedOnce = true;
    return true;
}

// The seeks of the current driven session the record has counted.
ULONG g_reportedSession = 0;
std::uint64_t g_reportedSeeks = 0;

// A driver's new report: the record's time follows the player's position,
// run on by the clock from the moment it held.
void takeDriverReport(ULONG session)
{
    const std::shared_ptr<PlayerDriver> driver = driverOf(session);
    if (!driver)
        return;
    const DriverReport report = driver->report();
    if (g_reportedSession != session) {
        g_reportedSession = session;
        g_reportedSeeks = 0;
    }
    const std::uint64_t newSeeks = report.seeks - std::min(report.seeks, g_reportedSeeks);
    g_reportedSeeks = report.seeks;
    changeTransport([&](TransportState& s) {
        if (s.session != session || !s.driven)
            return;
        s.seekCount += newSeeks;
        if (!report.known)
            return;
        s.time.started = report.at - report.position;
        s.time.heldBefore = {};
        if (s.paused)
            s.time.heldSince = report.at;
        else
            s.time.heldSince.reset();
    });
}

// Stops the session started last, which ends its player; the record is
// the caller's to change. Stopping a session that has ended already changes
// nothing; a held player is continued by the stop itself, so it can act on
// its SIGTERM. A session whose supervisor could not be ended is told on
// standard error: its player may still sound.
void stopCurrentSession()
{
    const ULONG session = workerHandOver().currentSession().id;
    // A driven player is told to go first: mpg123 -R takes no SIGTERM and
    // would hold the stop for its whole grace.
    if (const std::shared_ptr<PlayerDriver> driver = driverOf(session))
        driver->endPlayer();
    if (DosStopSession(STOP_SESSION_SPECIFIED, session) == ERROR_SMG_SESSION_NOT_ENDED)
        std::fprintf(stderr, "Quaverly: the player's session %u did not end when stopped.\n",
                     unsigned(session));
    forgetDriver(session);
}

// Takes the end notices nobody waits for off the termination queue. Only
// while no worker or watcher runs, so no notice one of them waits for is taken.
void releaseUnreadNotices()
{
    const HQUEUE queue = terminationQueue();
    if (queue == 0)
        return;
    REQUESTDATA request;
    ULONG length;
    void* data;
    BYTE priority;
    while (DosReadQueue(queue, &request, &length, &data, 0, DCWW_NOWAIT, &priority, 0) == NO_ERROR)
        DosFreeMem(data);
}

void endThread(TID tid)
{
    if (tid != 0)
        DosKillThread(tid);
}

// Ends the worker where it stands, a single play's watcher and the current
// session, and leaves the record to the caller, which changes it once.
// The request comes first: the worker, its every wait ended by the thread
// end, looks at it and ends without another step. Once the end returns,
// the session it started last is the current session. The worker's notices
// sent meanwhile are dropped unrun (a thread being ended is served no
// call), so the record does not change before the caller changes it.
void endAllPlayingQuietly()
{
    WorkerHandOver& handOver = workerHandOver();
    handOver.askToStop();
    endThread(handOver.takeWorkerThread());
    endThread(handOver.takeWatcherThread());
    stopCurrentSession();
    forgetAllDrivers();
    releaseUnreadNotices();
}

}  // namespace

void setTransportWindow(HWND window)
{
    g_window = window;
}

HWND transportWindow()
{
    return g_window;
}

PlayerStartKind startKindOf(bool driven, bool parametersRefused)
{
    return driven ? DRIVEN_START : parametersRefused ? PLAIN_INSTEAD_START : PLAIN_START;
}

bool isTransportNotice(ULONG msg)
{
    return msg == WM_TRACKSTARTED || msg == WM_PLAYERSTARTED || msg == WM_PLAYERENDED ||
           msg == WM_PLAYALLENDED || msg == WM_PLAYERREPORT;
}

bool trackFileMissing(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

void setGoneFileCheck(GoneFileCheck check)
{
    g_goneFileCheck = check;
}

bool entryFileGone(const PlaylistEntry& entry)
{
    const GoneFileCheck check = g_goneFileCheck;
    return check && check(entry.id, entry.fullPath());
}

MRESULT transportNotice(ULONG msg, MPARAM mp1, MPARAM mp2)
{
    const ULONG session = LONGFROMMP(mp1);
    switch (msg) {
    case WM_TRACKSTARTED: return onTrackStarted(SHORT1FROMMP(mp1));
    case WM_PLAYERSTARTED:
        changeTransport([session, kind = LONGFROMMP(mp2)](TransportState& s) {
            if (s.mode != PlayMode::PlayAll)
                return;
            s.session = session;
            s.driven = kind == DRIVEN_START;
            s.plainInstead = kind == PLAIN_INSTEAD_START && firstPlainInstead();
            s.time = PlayTime{PlayClock::now(), {}, {}};
        });
        break;
    case WM_PLAYERREPORT: takeDriverReport(session); break;
    case WM_PLAYERENDED:
        // A notice of a session that is no longer the current one (stopped,
        // or replaced since) changes nothing. The current one ended by
        // itself, so a failure of its player is one Quaverly did not cause.
        changeTransport([session, end = PVOIDFROMMP<const SessionEnd>(mp2)](TransportState& s) {
            if (s.session != session)
                return;
            std::optional<PlayerFailure> failure = failureOf(s.track, end);
            if (s.mode == PlayMode::Single)
                becomeIdle(s);  // as Stop playing leaves it
            playerGone(s);
            s.failure = std::move(failure);
        });
        break;
    case WM_PLAYALLENDED:
        // A failure of the last track stays in the status line.
        changeTransport([](TransportState& s) {
            if (s.mode != PlayMode::PlayAll)
                return;
            std::optional<PlayerFailure> failure = std::move(s.failure);
            becomeIdle(s);
            s.failure = std::move(failure);
        });
        break;
    default: break;
    }
    return 0;
}

void endAllPlaying()
{
    endAllPlayingQuietly();
    changeTransport(becomeIdle);
}

void playList()
{
    playListFrom(0);
}

void playListFrom(int index)
{
    // What played ends, and the record changes once, to the play-all.
    endAllPlayingQuietly();
    // The hand-over is set before the worker exists, so a Stop that comes
    // before its first step still finds it and is not lost.
    WorkerHandOver& handOver = workerHandOver();
    handOver.prepareWorker(std::max(index, 0));
    TID worker = 0;
    const APIRET rc = DosCreateThread(&worker, playAllWorker, 0, CREATE_READY | STACK_SPARSE,
                                      WORKER_STACK_SIZE);
    if (rc != NO_ERROR) {
        changeTransport(becomeIdle);
        showErrorBox(localText(QT_TRANSLATE_NOOP("Quaverly", "DosCreateThread, rc=")), rc);
        return;
    }
    handOver.setWorkerThread(worker);
    // The worker's notices reach the record only through this thread, so
    // its own end at an empty list always comes after this.
    changeTransport([](TransportState& s) {
        becomeIdle(s);
        s.mode = PlayMode::PlayAll;
    });
}

void stopPlayback()
{
    // The worker ends at once wherever it waits (a track, the pause, its
    // notice to this thread), then its player is stopped: Stop holds this
    // thread only until the player has ended, and nothing redraws
    // meanwhile. So the record changes once, to idle, when all has ended.
    endAllPlaying();
}

void nextTrack()
{
    if (transportState().mode != PlayMode::PlayAll)
        return;
    workerHandOver().askToSkip();
    // No player runs from here on, so no pause can be taken; the worker
    // announces the next track after the pause.
    changeTransport(playerGone);
    stopCurrentSession();
}

void previousTrack()
{
    if (transportState().mode != PlayMode::PlayAll)
        return;
    workerHandOver().stepBack();
    nextTrack();
}

void playSelectedFile(int selected)
{
    if (selected == -1)
        return;
    playlist.selectedIndex = selected;

    // One player at a time: a play-all or another file ends here, so Next
    // and Prev have nothing left to act on.
    endAllPlaying();

    const std::optional<PlaylistEntry> entry = entrySnapshot(selected);
    if (!entry)
        return;
    // A player that cannot run is reported, and nothing plays.
    const PlayerSettings player = currentPlayerSettings();
    if (APIRET rc = checkPlayerProgram(player.playerPath); rc != NO_ERROR) {
        showErrorBox(playerMissingText(player.playerPath, rc), rc);
        return;
    }
    // This thread starts the player, so it reads the facts unless the
    // reader has them already (a few milliseconds for a large file).
    const NowPlaying track = trackOf(selected, entry, trackFactsReader().factsNow(entry->fullPath()));
    const TrackStart trackStart = startTrack(player, *entry);
    if (trackStart.refused()) {
        // Nothing plays (its file is gone); the file's failure is shown as a
        // player's would be.
        const SessionEnd end = refusedEnd(trackStart.refusal);
        changeTransport([&](TransportState& s) {
            becomeIdle(s);
            s.failure = failureOf(track, &end);
        });
        return;
    }
    const SessionStart& start = trackStart.session;
    if (start.rc != NO_ERROR) {
        showErrorBox(localText(QT_TRANSLATE_NOOP("Quaverly", "DosStartSession error, rc=")), start.rc);
        return;
    }
    workerHandOver().recordSession({start.sessionId, start.pid});
    changeTransport([&](TransportState& s) {
        s.mode = PlayMode::Single;
        s.track = track;
        s.session = start.sessionId;
        s.driven = trackStart.driven();
        s.plainInstead = trackStart.parametersRefused && firstPlainInstead();
        s.paused = false;
        s.time = PlayTime{PlayClock::now(), {}, {}};
        s.failure.reset();
    });
    // The watcher tells this thread when the file ends by itself. Without
    // one the file still plays; only its end goes unnoticed until Stop.
    TID watcher = 0;
    if (DosCreateThread(&watcher, singlePlayWatcher, start.sessionId, CREATE_READY | STACK_SPARSE,
                        WATCHER_STACK_SIZE) == NO_ERROR)
        workerHandOver().setWatcherThread(watcher);
}

void stopSelectedFile()
{
    if (transportState().mode != PlayMode::Single)
        return;
    endAllPlaying();
}

bool pauseTrack()
{
    const TransportState& state = transportState();
    if (state.paused)
        return true;
    if (!state.canPause())
        return false;
    // A driven player holds the track by its own command; a plain one is
    // stopped where it stands.
    if (state.driven) {
        const std::shared_ptr<PlayerDriver> driver = driverOf(state.session);
        if (!driver)
            return false;
        driver->setPaused(true);
    } else if (DosPauseSession(state.session) != NO_ERROR) {
        return false;
    }
    changeTransport([](TransportState& s) {
        s.paused = true;
        holdTime(s.time);
    });
    return true;
}

bool resumeTrack()
{
    const TransportState& state = transportState();
    if (!state.paused)
        return false;
    // A session ended from outside while held has nothing to continue;
    // either way the track no longer counts as paused.
    if (!state.driven)
        DosResumeSession(state.session);
    else if (const std::shared_ptr<PlayerDriver> driver = driverOf(state.session))
        driver->setPaused(false);
    changeTransport([](TransportState& s) {
        s.paused = false;
        // A player that ended while held keeps its time where it stood.
        if (s.session != 0)
            s.time.resume(PlayClock::now());
    });
    return true;
}

// Only a driven player can be moved; the record follows once the player
// confirms the seek (its driver's report).
bool seekTrackTo(PlayClock::duration position)
{
    const TransportState& state = transportState();
    if (!state.canSeek())
        return false;
    const std::shared_ptr<PlayerDriver> driver = driverOf(state.session);
    if (!driver)
        return false;
    driver->seekTo(std::max(position, PlayClock::duration::zero()));
    return true;
}

bool seekTrackBy(PlayClock::duration offset)
{
    const TransportState& state = transportState();
    return seekTrackTo(elapsedTime(state, PlayClock::now()) + offset);
}

void setPlayerVolume(double volume)
{
    volume = std::clamp(volume, 0.0, 1.0);
    setStartVolume(volume);
    const TransportState& state = transportState();
    if (state.driven)
        if (const std::shared_ptr<PlayerDriver> driver = driverOf(state.session))
            driver->setVolume(volume);
    changeTransport([volume](TransportState& s) { s.volume = volume; });
}

void forgetPlayerFailure()
{
    changeTransport([](TransportState& s) { s.failure.reset(); });
}

// The worker takes the modes from the hand-over, between two tracks.
void setLoopMode(LoopMode mode)
{
    workerHandOver().setLoopMode(mode);
    changeTransport([mode](TransportState& s) { s.loop = mode; });
}

void setShuffle(bool on)
{
    workerHandOver().setShuffle(on);
    changeTransport([on](TransportState& s) { s.shuffle = on; });
}

MRESULT onTrackStarted(int index)
{
    DosBeep(500, 100);
    // The worker has read the file's facts before this notice, so the
    // reader's cache holds them and no file is read on this thread.
    const std::optional<PlaylistEntry> entry = entrySnapshot(index);
    const NowPlaying track =
        trackOf(index, entry, entry ? trackFactsReader().cached(entry->fullPath()) : std::nullopt);
    changeTransport([&](TransportState& s) {
        if (s.mode != PlayMode::PlayAll)
            return;
        if (track.index >= 0)
            s.track = track;
        s.session = 0;  // its player is about to start
        s.driven = false;
        s.plainInstead = false;
        s.paused = false;
        s.time = PlayTime{};
        s.failure.reset();
    });
    return 0;
}
