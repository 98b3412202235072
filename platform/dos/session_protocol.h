// What Quaverly and a session's supervisor (the quaverly-supervisor program)
// say to each other. Each session has its own supervisor program, started
// by Quaverly, running as two processes:
//
//   the guard, Quaverly's child, which forks the supervisor and outlives it:
//       should the supervisor be killed, whatever of the session it leaves
//       comes to the guard (a child subreaper), which stops it all and
//       reports the end; a termination signal to the guard ends the
//       supervisor at once and the session the same way; it sees
//       Quaverly's end on the control socket too (without reading it)
//       and then continues the supervisor, killing it should it not end
//       within twice the stop grace, so a stopped supervisor keeps no
//       player running;
//   the supervisor, which runs the command processor in a session and
//       process group of its own, stays its parent, and stops the session
//       on its own when the guard ends.
//
//   Quaverly --control socket--> supervisor: one command byte at a time;
//       its end of file means Quaverly is gone, however it ended, and the
//       supervisor then stops the session as at STOP.
//   supervisor (or, once it is gone, the guard) --status pipe--> Quaverly:
//       Report records, first STARTED or START_FAILED, then at the end
//       TAIL (when the player wrote to its standard error) and ENDED once
//       the shell and everything it started are gone. End of file comes
//       when both processes have ended.
#pragma once

#include <cstdint>

namespace supervisor {

// The supervisor's descriptors for the two channels; 0, 1 and 2 are
// /dev/null. The player's standard error is a pipe the supervisor drains.
constexpr int CONTROL_FD = 3;
constexpr int STATUS_FD = 4;

// A driven session's player talks to Quaverly over one socket, which the
// supervisor gets on PLAYER_FD and names how to hand on in its third
// argument: STDIO_CHANNEL puts it on the player's standard input and
// output (mpg123 -R), DESCRIPTOR_CHANNEL on the player's descriptor
// PLAYER_CHANNEL_DESCRIPTOR (mpv's --input-ipc-client=fd://3). Neither the
// supervisor nor its guard keeps a copy, so the player's end is the
// socket's end for Quaverly. Without the argument the player talks to
// nobody and its standard input and output stay /dev/null.
constexpr int PLAYER_FD = 5;
constexpr const char* STDIO_CHANNEL = "stdio";
constexpr const char* DESCRIPTOR_CHANNEL = "fd3";
constexpr int PLAYER_CHANNEL_DESCRIPTOR = 3;

// Commands. STOP: SIGTERM to the group, then SIGCONT, up to the grace for
// it to end, then SIGKILL for what is left. PAUSE: SIGSTOP to the group.
// RESUME: SIGCONT to the group.
constexpr char STOP = 'T';
constexpr char PAUSE = 'P';
constexpr char RESUME = 'R';

// How long a stopped group has to end by itself before it is killed.
constexpr int STOP_GRACE_MS = 300;

enum ReportKind : std::int32_t {
    STARTED = 1,       // value: the shell's pid, which leads the group
    START_FAILED = 2,  // value: errno of the shell's exec
    ENDED = 3,         // value: si_code of the shell's end, detail: si_status
    TAIL = 4,          // value: n; n bytes follow, the end of the player's standard error
};

// The most of the player's standard error that the supervisor keeps.
constexpr int ERROR_TAIL_BYTES = 4096;

struct Report {
    std::int32_t kind = 0;
    std::int32_t value = 0;
    std::int32_t detail = 0;
};

// The supervisor program's file name; Quaverly looks for it next to its own
// executable.
constexpr const char* PROGRAM_NAME = "quaverly-supervisor";

}  // namespace supervisor
