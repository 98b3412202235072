// The playback state: the flags, index, worker id and current session that
// the transport commands, the play-all worker and the session start share.
#pragma once

#include "platform/os2def.h"

#include <atomic>
#include <cstdint>

// Shared by the main thread's commands and the play-all worker. No lock:
// every field is one word, read and written whole (sequentially consistent,
// which the stop hand-over relies on; see stopPlayback).
struct PlaybackState {
    // 1 while a file started by playSelectedFile counts as playing. Main
    // thread writes 1 and 0; the worker writes 0 after each track.
    std::atomic<std::int32_t> singlePlaying{0};
    // 1 asks the worker to end. Main thread only writes it: 0 before a
    // worker is created, 1 at Stop. The worker reads it.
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
    // 1 while a worker counts as running. Main thread writes 1 before it
    // creates a worker and 0 when it ends one; the worker writes 0 last.
    std::atomic<std::int32_t> playAllRunning{0};
    // The worker made by the last Play list; 0 before the first. Main thread only.
    TID workerThreadId = 0;
    // The session started last and the termination queue: written only by
    // startPlayerSessionQuietly, on whichever thread starts a track.
    std::atomic<ULONG> sessionId{0};
    std::atomic<ULONG> sessionPid{0};
    std::atomic<HQUEUE> queueHandle{0};
};

extern PlaybackState playback;
