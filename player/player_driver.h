// A driver talks to the player of one driven session over the session's
// channel (see DosStartDrivenSession): it loads the track, sets the volume,
// pauses, seeks, asks for the position, and reads what the player says,
// from a thread of its own, so no other thread ever waits on the player.
//
// Nothing the player does can hold that thread or grow its memory: lines
// and the output to the player are bounded, a player that floods its
// output, answers garbage, stops answering or never comes up ends its
// track with a told failure (the driver stops its session), and the
// channel's end ends the thread.
#pragma once

#include "platform/os2def.h"
#include "player/player_driver_choice.h"
#include "player/transport.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

// The player's position as it last reported it, and what it acknowledged.
struct DriverReport {
    bool known = false;  // a position has come
    PlayClock::duration position{};
    PlayClock::time_point at;  // when it held
    bool paused = false;       // the player holds the track
    std::uint64_t seeks = 0;   // seeks the player has confirmed so far
};

// How the track went, as far as the driver can tell.
struct DriverOutcome {
    bool finished = false;  // the thread has ended (the channel's end, or a failure)
    bool played = false;    // the player says the track played to its end
    bool ready = false;     // mpg123 printed its banner; mpv answered
    std::string failure;    // told in plain words (or the player's own error line); empty: none
};

class PlayerDriver {
public:
    // Takes the channel and starts the thread; onReport is called on that
    // thread when a new report waits (once until report() takes it).
    PlayerDriver(DriverKind kind, int channel, ULONG session, std::string fullPath, double volume,
                 std::function<void()> onReport);
    ~PlayerDriver();  // ends the thread and closes the channel
    PlayerDriver(const PlayerDriver&) = delete;
    PlayerDriver& operator=(const PlayerDriver&) = delete;

    DriverKind kind() const { return kind_; }

    // The wanted state; the driver sends the player what it needs to get there.
    void setPaused(bool paused);
    void seekTo(PlayClock::duration position);
    void setVolume(double linear);
    // Asks the player to end by its own command (mpg123 -R takes no
    // SIGTERM), so a stop that follows finds it ending within its grace.
    void endPlayer();

    // The latest report; taking it lets the next one be announced.
    DriverReport report();
    // The outcome once the thread has ended, waiting for that at most bound.
    DriverOutcome outcome(std::chrono::milliseconds bound);

private:
    class Run;
    void loop();

    const DriverKind kind_;
    const int channel_;
    const ULONG session_;
    const std::string fullPath_;
    const std::function<void()> onReport_;
    double startVolume_ = 1.0;
    int wake_ = -1;  // an eventfd that rouses the thread

    std::mutex lock_;
    std::condition_variable ended_;
    // lock_: what the main thread wants.
    bool wantPaused_ = false;
    std::optional<PlayClock::duration> seekTarget_;
    std::optional<double> volume_;
    bool endPlayer_ = false;
    bool quit_ = false;
    // lock_: what the thread found.
    DriverReport report_;
    bool reportAnnounced_ = false;
    DriverOutcome outcome_;

    std::thread thread_;
};

// The failure of a driven track whose session has ended, from the driver's
// outcome and the session's end (exit status, last error line): none when
// the track played; else its text, empty when only the exit status tells
// it. A player that ended before it said the track was over failed,
// whatever its exit status.
std::optional<std::string> drivenFailureText(DriverKind kind, const DriverOutcome& outcome, USHORT exitStatus,
                              const std::string& errorLine);

// The drivers of the sessions that run, by session id. Any thread.
void keepDriver(ULONG session, std::shared_ptr<PlayerDriver> driver);
std::shared_ptr<PlayerDriver> driverOf(ULONG session);
// The driver is let go; the last holder ends its thread.
void forgetDriver(ULONG session);
// Every driver is let go (nothing plays any more).
void forgetAllDrivers();

// The volume the next driven track starts at (linear, [0, 1]). Any thread.
void setStartVolume(double linear);
double startVolume();
