// The thread that writes the state file: it takes snapshots from the main
// thread at any rate and writes them at most once a second; while the
// snapshot's track plays it writes again every five seconds with the
// position of that moment. It sleeps without a time-out while neither is due.
#pragma once

#include "player/transport.h"
#include "shell/state_file.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

struct StateSnapshot {
    SessionState state;  // positionMs as it stands when no time runs
    // While the current track's time runs: the record it runs in, from which
    // the position is worked out at the moment of each write.
    std::optional<TransportState> running;
    bool operator==(const StateSnapshot&) const = default;
};

class StateWriter {
public:
    // save writes one state (0 or an errno value); it runs on the writer's thread.
    using Save = std::function<int(const SessionState&)>;
    explicit StateWriter(Save save,
                         PlayClock::duration changeInterval = std::chrono::seconds(1),
                         PlayClock::duration positionInterval = std::chrono::seconds(5));
    ~StateWriter();
    StateWriter(const StateWriter&) = delete;
    StateWriter& operator=(const StateWriter&) = delete;

    // A new state to keep; a snapshot equal to the last one changes nothing.
    void submit(StateSnapshot snapshot);
    // The state the file holds already (as read at start): not written, and
    // a submit of the same changes nothing.
    void assumeWritten(StateSnapshot snapshot);
    // Writes what is due (a change not written yet, a running position) at
    // once and ends the thread. Submits after it are dropped.
    void finish();

    std::uint64_t writeCount() const;
    int lastError() const;

private:
    void run();
    // The state to write now: the position of a running track as of now.
    static SessionState stateAt(const StateSnapshot& snapshot, PlayClock::time_point now);
    void write(const StateSnapshot& snapshot);  // without the lock

    Save save_;
    const PlayClock::duration changeInterval_;
    const PlayClock::duration positionInterval_;
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::optional<StateSnapshot> latest_;
    bool pending_ = false;   // latest_ holds a change not written yet
    bool stopping_ = false;
    bool finished_ = false;
    std::optional<PlayClock::time_point> lastWrite_;  // none before the first
    std::uint64_t writeCount_ = 0;
    int lastError_ = 0;
    std::thread thread_;  // last: starts when everything above exists
};
