// The state writer: a burst of changes gives few writes, the last of them
// the latest state; a running track's position is written again at its
// interval as it moves on; finish writes what is due at once.
#include "shell/state_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Keeps every state the writer saves along with the moment it saved it, so states[i] was written
// at times[i]; the lock keeps both vectors in step while the test polls them.
struct Written {
    std::mutex lock;
    std::vector<SessionState> states;
    std::vector<PlayClock::time_point> times;

    StateWriter::Save saver()
    {
        // Each call appends the state and the time under one lock and always reports 0.
        return [this](const SessionState& state) {
            std::lock_guard guard(lock);
            states.push_back(state);
            times.push_back(PlayClock::now());
            return 0;
        };
    }
    std::size_t count()
    {
        std::lock_guard guard(lock);
        return states.size();
    }
};

// Waits for the condition, failing after the time-out.
template <typename Condition>
bool waitFor(Condition condition, std::chrono::milliseconds timeout = 10s)
{
    // Polls every 5 ms until the deadline; a condition already true returns at once without
    // sleeping.
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Snapshots of equal n hold equal entries and different n differ, which the tests use for repeated
// and already-written states.
StateSnapshot listOf(int n)
{
    StateSnapshot snapshot;
    snapshot.state.keepsList = true;
    for (int i = 0; i < n; ++i)
        snapshot.state.entries.push_back({"/m/" + std::to_string(i) + ".mp3", ""});
    return snapshot;
}

}  // namespace

TEST(StateWriter, ABurstOfChangesIsWrittenAtTheIntervalAndEndsWithTheLatest)
{
    Written written;
    // The second duration is the interval for writing a running track again, as the next test
    // shows; it stays out of the way here since no track runs.
    StateWriter writer(written.saver(), 300ms, 5s);
    const auto start = PlayClock::now();
    for (int n = 1; n <= 50; ++n)
        writer.submit(listOf(n));
    // Waits for the last write to hold the 50th list, whatever came before it.
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard guard(written.lock);
        return !written.states.empty() && written.states.back().entries.size() == 50;
    }));
    std::lock_guard guard(written.lock);
    // The first change at once, the rest together an interval later.
    EXPECT_LE(written.states.size(), 2u);
    for (std::size_t i = 1; i < written.times.size(); ++i)
        EXPECT_GE(written.times[i] - written.times[i - 1], 300ms);
    EXPECT_LT(written.times.front() - start, 300ms);
}

TEST(StateWriter, ARunningTrackIsWrittenAgainWithItsPositionAsItMovesOn)
{
    Written written;
    StateWriter writer(written.saver(), 50ms, 200ms);
    StateSnapshot playing = listOf(3);
    playing.state.current = 1;
    TransportState record;
    record.mode = PlayMode::PlayAll;
    record.track.index = 1;
    record.session = 7;
    // Started 10 s ago, so every written position is at least 10000 ms and grows with each write.
    record.time.started = PlayClock::now() - 10s;
    playing.running = record;
    writer.submit(playing);
    // A single submit, so the second and third writes can only come from the 200 ms interval.
    ASSERT_TRUE(waitFor([&] { return written.count() >= 3; }));
    std::lock_guard guard(written.lock);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_GE(written.states[i].positionMs, 10000);
        EXPECT_EQ(written.states[i].current, 1);
        if (i > 0) {
            EXPECT_GT(written.states[i].positionMs, written.states[i - 1].positionMs);
            EXPECT_GE(written.times[i] - written.times[i - 1], 200ms);
        }
    }
}

TEST(StateWriter, FinishWritesWhatIsDueAtOnce)
{
    Written written;
    // Hour-long intervals: a second write in this test can only come from finish.
    StateWriter writer(written.saver(), 1h, 1h);
    writer.submit(listOf(1));
    ASSERT_TRUE(waitFor([&] { return written.count() == 1; }));
    writer.submit(listOf(2));
    writer.submit(listOf(2));  // the same again: nothing more to write
    const auto before = PlayClock::now();
    writer.finish();
    EXPECT_LT(PlayClock::now() - before, 5s);
    // Two writes, not three: the repeated listOf(2) equals what is already due.
    ASSERT_EQ(written.count(), 2u);
    EXPECT_EQ(written.states.back().entries.size(), 2u);
    writer.submit(listOf(3));  // after the end: dropped
    EXPECT_EQ(written.count(), 2u);
}

TEST(StateWriter, WhatTheFileHoldsAlreadyIsNotWrittenAgain)
{
    Written written;
    StateWriter writer(written.saver(), 50ms, 50ms);
    // listOf(3) counts as already on file, so its submit adds nothing and the single write holds
    // four entries.
    writer.assumeWritten(listOf(3));
    writer.submit(listOf(3));
    writer.submit(listOf(4));
    ASSERT_TRUE(waitFor([&] { return written.count() == 1; }));
    writer.finish();
    ASSERT_EQ(written.count(), 1u);
    EXPECT_EQ(written.states[0].entries.size(), 4u);
}
