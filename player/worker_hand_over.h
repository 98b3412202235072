// What the main thread's commands and the play-all worker hand each other:
// the request to stop, the request to skip a track, the worker's position in
// its order, the play modes, and the session started last. Each operation is
// one member function; none of them blocks.
#pragma once

#include "platform/os2def.h"
#include "player/transport.h"

#include <cstdint>
#include <mutex>
#include <utility>

// The session a track's player runs in, as its start gave it.
struct CurrentSession {
    ULONG id = 0;  // 0: none started yet
    PID pid = 0;   // the session's process group
};

// One lock guards every field, and every member function holds it only to
// copy or change them: it calls nothing, waits for nothing and takes no
// other lock while it holds it. So the lock is never held across a blocking
// call, and a thread being ended never leaves it held: DosKillThread makes
// the thread's waits return at once, and the thread ends by its own DosExit
// or return, which unwinds any guard. Nor does the main thread hold it while
// DosKillThread waits for the worker's end, so the worker never waits on it
// then.
//
// All the operations on it are in one order, the order in which each takes
// the lock, and each sees what those before it wrote. That order is what
// the hand-over relies on:
// - A Stop calls askToStop before it ends the worker's thread and stops the
//   current session; the worker records each session it starts and then
//   looks at stopAsked. Either the record comes first, and the Stop stops
//   that session, or the request does, and the worker ends without waiting
//   on the session, which is then the current one the Stop stops.
// - Next and Prev call askToSkip before they stop the current session; the
//   worker calls startingTrack right before each start and looks at
//   skipAsked right after. A skip that came before the new session was
//   recorded, and so stopped the one before, is seen, and the worker ends
//   the new session itself.
class WorkerHandOver {
public:
    // ---- Main thread --------------------------------------------------------
    // Before a worker is created: no stop asked, no skip, the worker starts
    // at this position. So a Stop that comes before the worker's first step
    // still finds it.
    void prepareWorker(std::int32_t position);
    // Asks the worker to end (Stop, Play list, Play file, closing); made
    // before its thread is ended. It stays asked until the next worker.
    void askToStop();
    // Asks the worker to end the track it plays or is starting (Next, Prev);
    // made before the current session is stopped.
    void askToSkip();
    // Prev: the worker adds 1 after the track, so taking 2 off plays the
    // entry before next; at 0 nothing is taken off and Prev acts as Next.
    // The position may go to -1, which the worker reads as 0.
    void stepBack();
    // The play modes the worker follows from its next look on.
    void setLoopMode(LoopMode mode);
    void setShuffle(bool on);

    // The worker made by the last Play list and the watcher of a single
    // play, 0 for none; take... gives it and leaves 0. Main thread only.
    void setWorkerThread(TID tid) { workerThread_ = tid; }
    void setWatcherThread(TID tid) { watcherThread_ = tid; }
    TID workerThread() const { return workerThread_; }
    TID takeWorkerThread() { return std::exchange(workerThread_, 0); }
    TID takeWatcherThread() { return std::exchange(watcherThread_, 0); }

    // ---- The worker -----------------------------------------------------------
    bool stopAsked() const;
    // Right before each start: a skip asked before now was for the track
    // before.
    void startingTrack();
    bool skipAsked() const;
    // The position in the order the worker plays the list in.
    std::int32_t position() const;
    // Moves the position from `from` to `to`, unless it is no longer `from`
    // (Prev stepped it back since): then it stays, and false.
    bool movePosition(std::int32_t from, std::int32_t to);
    // On to the next position, from wherever Prev left it.
    void advance();
    LoopMode loopMode() const;
    bool shuffle() const;

    // ---- The thread that starts a track (the worker, or the main thread) ----
    // Records the session just started as the current one; the worker does
    // so before its next look at stopAsked.
    void recordSession(CurrentSession session);
    // The session started last (stopped or ended since, maybe).
    CurrentSession currentSession() const;

private:
    mutable std::mutex lock_;
    bool stopAsked_ = false;
    bool skipAsked_ = false;
    std::int32_t position_ = 0;
    LoopMode loopMode_ = LoopMode::None;
    bool shuffle_ = false;
    CurrentSession session_;
    TID workerThread_ = 0;   // main thread only: not under lock_
    TID watcherThread_ = 0;  // main thread only: not under lock_
};

// The one hand-over of the program.
WorkerHandOver& workerHandOver();
