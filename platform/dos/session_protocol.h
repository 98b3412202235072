// What Quaverly and a session's supervisor (the quaverly-supervisor program)
// say to each other. Each session has its own supervisor, started by
// Quaverly, which runs the command processor in a session and process group
// of its own and stays its parent:
//
//   Quaverly --control socket--> supervisor: one command byte at a time;
//       its end of file means Quaverly is gone, however it ended, and the
//       supervisor then stops the session as at STOP.
//   supervisor --status pipe--> Quaverly: SupervisorReport records, first
//       STARTED or START_FAILED, then ENDED once the shell and everything it
//       started are gone.
#pragma once

#include <cstdint>

namespace supervisor {

// The supervisor's descriptors for the two channels; 0, 1 and 2 are /dev/null.
constexpr int CONTROL_FD = 3;
constexpr int STATUS_FD = 4;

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
};

struct Report {
    std::int32_t kind = 0;
    std::int32_t value = 0;
    std::int32_t detail = 0;
};

// The supervisor program's file name; Quaverly looks for it next to its own
// executable.
constexpr const char* PROGRAM_NAME = "quaverly-supervisor";

}  // namespace supervisor
