// Starting the command processor with one player command line in a child
// session of its own, and waiting for its end on the termination queue.
#pragma once

#include "platform/doscalls.h"

#include <optional>
#include <string>
#include <string_view>

inline constexpr const char* TERMINATION_QUEUE = "\\QUEUES\\QUAVRLY\\SESSION.QUE";
inline constexpr const char* SESSION_TITLE = "Quaverly: Playing...";
inline constexpr const char* COMMAND_PROCESSOR = "/bin/sh";

// The session start request for one command line and the texts it points
// at, built afresh for every launch so that two launches share nothing.
class SessionRequest {
public:
    explicit SessionRequest(const std::string& commandLine);
    SessionRequest(const SessionRequest&) = delete;
    SessionRequest& operator=(const SessionRequest&) = delete;

    const STARTDATA& data() const { return data_; }

private:
    std::string title_;
    std::string program_;
    std::string inputs_;  // "-c " and the whole command line, never cut
    std::string queueName_;
    char objectBuffer_[256] = {};
    STARTDATA data_ = {};
};

struct SessionStart {
    APIRET rc = NO_ERROR;  // NO_ERROR when the session started
    ULONG sessionId = 0;
    PID pid = 0;
};

// Makes sure the termination queue exists and starts the session; returns
// what it started, which the caller records where it keeps the current
// session. Reports nothing. With a channel, the player is driven: *channel
// receives Quaverly's end of it.
SessionStart startPlayerSessionQuietly(const std::string& commandLine);
SessionStart startDrivenSessionQuietly(const std::string& commandLine, PlayerChannel kind,
                                       int* channel);

// The termination queue every player session tells its end on: made by the
// first session start (0 until then), read by whoever waits for an end.
// Any thread.
HQUEUE terminationQueue();

struct SessionEnd {
    APIRET rc = NO_ERROR;  // of the queue read; the rest is valid only when 0
    USHORT exitStatus = 0;
    // The last line the player wrote to its standard error (of the last
    // bytes the end notice carries), control characters made spaces; empty
    // when it wrote none.
    std::string errorLine;
    // A driven player's end: its driver's verdict, in drivenFailure (none:
    // the track played; an empty text: the exit status tells the failure).
    bool driven = false;
    std::optional<std::string> drivenFailure;
};

// The line of a player's standard error tail that the status line shows:
// its last line with more than blanks, control characters made spaces.
std::string lastErrorLine(std::string_view errorTail);

// Blocks on the termination queue until the notice of this session's end
// arrives. Notices of other sessions (a session stopped or replaced since)
// are taken off and passed over. Only one thread reads the queue at a time:
// the play-all worker or a single play's watcher.
SessionEnd waitForSessionEnd(ULONG session);
