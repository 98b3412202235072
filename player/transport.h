// What plays: one record of the playback, owned by the main thread, and one
// change signal. The transport commands (player/playback.h) and the notices
// of the play-all worker and of a single play's watcher are its only writers;
// the main dialog's buttons and status line and the desktop's media controls
// are views that subscribe to the signal and draw everything from the record.
// A view never reads state back from a widget.
#pragma once

#include "platform/os2def.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

enum class PlayMode {
    Idle,      // nothing plays
    Single,    // one file, started by Play file, whose player still runs
    PlayAll,   // the play-all worker runs (a track, or the pause between two)
    Stopping,  // Stop is ending the worker and its player
};

// The track whose playing text was shown last, as it was when it started.
struct NowPlaying {
    int index = -1;  // its entry's position then; -1: no track
    std::uint64_t entryId = 0;  // names its entry for as long as the entry exists
    std::string fileName;
    std::string songName;
    std::string fullPath;
    bool operator==(const NowPlaying&) const = default;
};

// Everything a view shows of the playback. Main thread only.
struct TransportState {
    PlayMode mode = PlayMode::Idle;
    // The track announced last; none while idle.
    NowPlaying track;
    // The current track's session while its player runs: from its start to
    // its end notice, or until Stop, Next or Prev ends it. 0 while no player
    // runs (idle, the pause between two tracks, a track being started).
    ULONG session = 0;
    // The running player is held where it stands.
    bool paused = false;
    bool operator==(const TransportState&) const = default;

    bool playerRuns() const { return session != 0; }
    // Stop is enabled while something plays; Next and Prev during a play-all.
    bool canStop() const { return mode == PlayMode::Single || mode == PlayMode::PlayAll; }
    bool canSkip() const { return mode == PlayMode::PlayAll; }
    // A pause can take effect only on a player that runs.
    bool canPause() const { return canStop() && playerRuns(); }
};

// The status line for a state: the idle text, the track's playing text, or
// "Paused: " and the playing text.
std::string statusText(const TransportState& state);

// "Playing \"FILE\" (SONG)..." or "Playing \"FILE\"...".
std::string playingText(const NowPlaying& track);
// The same for entry index of the playlist as it is now; empty for no
// entry. Main thread.
std::string playingText(int index);
// "Paused: " and the playing text.
std::string pausedText(const std::string& playingText);

// ---- The record and its signal (main thread) ------------------------------------

const TransportState& transportState();

// Called on the main thread after every change of the record, in the order
// of subscription, with the record as it is now. Returns an id for
// unsubscribeTransport.
using TransportView = std::function<void(const TransportState&)>;
int subscribeTransport(TransportView view);
void unsubscribeTransport(int id);

// Changes the record; the views are told once, and only when it changed.
void changeTransport(const std::function<void(TransportState&)>& change);

// ---- The hand-over between the main thread and the play-all worker ----------------

// Shared by the main thread's commands and the worker, without a lock: each
// field is one word, read and written whole (sequentially consistent, which
// the stop hand-over relies on; see stopPlayback).
struct PlaybackState {
    // 1 asks the worker to end. Main thread only writes it: 0 before a
    // worker is created, 1 when it ends one. The worker reads it.
    std::atomic<std::int32_t> stopRequested{0};
    // The entry the worker is on. Main thread sets 0 before a worker starts
    // and Prev takes 2 off while it is above 0 (so it may pass through -1);
    // the worker adds 1 after each track.
    std::atomic<std::int32_t> playAllIndex{0};
    // 1 asks the worker to end the track it is starting (Next, Prev). Main
    // thread writes 1 before it stops the current session; the worker
    // writes 0 right before each start and looks at it right after, so a
    // Next that comes before the new session is the current one is not lost.
    std::atomic<std::int32_t> skipRequested{0};
    // The worker made by the last Play list, and the thread that watches a
    // single play's end; 0 for none. Main thread only.
    TID workerThreadId = 0;
    TID watcherThreadId = 0;
    // The session started last and the termination queue: written only by
    // startPlayerSessionQuietly, on whichever thread starts a track.
    std::atomic<ULONG> sessionId{0};
    std::atomic<ULONG> sessionPid{0};
    std::atomic<HQUEUE> queueHandle{0};
};

extern PlaybackState playback;
