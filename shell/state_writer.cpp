/*
 * Runs one background thread that writes the latest snapshot through the Save callback, choosing
 * when from pending_, the running record and lastWrite_. submit and assumeWritten set latest_
 * under lock_; submit also wakes the thread. run works out the next due time and sleeps on
 * changed_ until then. finish stops and joins the thread, then does the last write on the calling
 * thread.
 */
#include "shell/state_writer.h"

#include <utility>

// thread_ is initialised last, so run() starts only after the callback and both intervals are set.
StateWriter::StateWriter(Save save, PlayClock::duration changeInterval,
                         PlayClock::duration positionInterval)
    : save_(std::move(save)), changeInterval_(changeInterval), positionInterval_(positionInterval),
      thread_([this] { run(); })
{
}

StateWriter::~StateWriter()
{
    // Does nothing more when finish already ran.
    finish();
}

void StateWriter::submit(StateSnapshot snapshot)
{
    {
        std::lock_guard guard(lock_);
        if (stopping_ || (latest_ && *latest_ == snapshot))
            return;
        latest_ = std::move(snapshot);
        // Since run clears pending_ before it unlocks to save, a change that arrives during a save
        // sets it again and is written next.
        pending_ = true;
    }
    changed_.notify_one();
}

void StateWriter::assumeWritten(StateSnapshot snapshot)
{
    std::lock_guard guard(lock_);
    // Skipped while a change is waiting, so a pending change is never dropped as already written.
    if (stopping_ || pending_)
        return;
    latest_ = std::move(snapshot);
}

void StateWriter::finish()
{
    {
        std::lock_guard guard(lock_);
        if (finished_)
            return;
        finished_ = true;
        stopping_ = true;
    }
    changed_.notify_one();
    thread_.join();
    // The thread has ended: nothing else touches the fields now.
    if (latest_ && (pending_ || latest_->running))
        write(*latest_);
}

std::uint64_t StateWriter::writeCount() const
{
    std::lock_guard guard(lock_);
    return writeCount_;
}

int StateWriter::lastError() const
{
    std::lock_guard guard(lock_);
    return lastError_;
}

SessionState StateWriter::stateAt(const StateSnapshot& snapshot, PlayClock::time_point now)
{
    SessionState state = snapshot.state;
    if (snapshot.running) {
        using std::chrono::duration_cast;
        using std::chrono::milliseconds;
        state.positionMs = duration_cast<milliseconds>(elapsedTime(*snapshot.running, now)).count();
    }
    return state;
}

void StateWriter::write(const StateSnapshot& snapshot)
{
    // Saved outside the lock, so a submit never waits on the disk.
    const int error = save_(stateAt(snapshot, PlayClock::now()));
    std::lock_guard guard(lock_);
    ++writeCount_;
    lastError_ = error;
    lastWrite_ = PlayClock::now();
}

void StateWriter::run()
{
    std::unique_lock lock(lock_);
    while (!stopping_) {
        const PlayClock::time_point now = PlayClock::now();
        // The first write is due at once.
        PlayClock::time_point due = now;
        if (pending_) {
            // Example: for a change 0.3 s after a write, due is 1 s after that write, so the wait
            // is 0.7 s.
            if (lastWrite_)
                due = *lastWrite_ + changeInterval_;
        } else if (latest_ && latest_->running && playTimeRuns(*latest_->running, now)) {
            if (lastWrite_)
                due = *lastWrite_ + positionInterval_;
        } else {
            // Nothing to write until something changes: no time-out.
            changed_.wait(lock);
            continue;
        }
        if (now < due) {
            // After a wake, whether from the time-out or from a submit, the loop works out due
            // again from the fields as they now stand.
            changed_.wait_until(lock, due);
            continue;
        }
        // Copied under the lock, then written without it.
        const StateSnapshot snapshot = *latest_;
        pending_ = false;
        lock.unlock();
        write(snapshot);
        lock.lock();
    }
}
