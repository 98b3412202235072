// The control program and session manager, on POSIX: threads, sleep, the beep,
// file delete and rename, named queues and player sessions.
#pragma once

#include "platform/os2def.h"

#include <string_view>

constexpr APIRET NO_ERROR = 0;
constexpr APIRET ERROR_FILE_NOT_FOUND = 2;
constexpr APIRET ERROR_PATH_NOT_FOUND = 3;
constexpr APIRET ERROR_ACCESS_DENIED = 5;
constexpr APIRET ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr APIRET ERROR_WRITE_PROTECT = 19;
constexpr APIRET ERROR_SHARING_VIOLATION = 32;
constexpr APIRET ERROR_INVALID_PARAMETER = 87;
constexpr APIRET ERROR_INTERRUPT = 95;
constexpr APIRET ERROR_FILENAME_EXCED_RANGE = 206;
constexpr APIRET ERROR_INVALID_THREADID = 309;
constexpr APIRET ERROR_QUE_NAME_EXISTS = 332;
constexpr APIRET ERROR_QUE_INVALID_HANDLE = 337;
constexpr APIRET ERROR_SMG_INVALID_SESSION_ID = 369;
constexpr APIRET ERROR_SMG_START_FAILED = 1004;  // our own: fork or exec impossible
constexpr APIRET ERROR_SMG_SESSION_NOT_ENDED = 1005;  // our own: its supervisor never answered

// ---- Threads -------------------------------------------------------------

using PFNTHREAD = void (*)(ULONG param);

constexpr ULONG CREATE_READY = 0;
constexpr ULONG STACK_SPARSE = 0;
constexpr ULONG DCWW_WAIT = 0;
constexpr ULONG DCWW_NOWAIT = 1;
constexpr ULONG EXIT_THREAD = 0;
constexpr ULONG EXIT_PROCESS = 1;

// Creates a thread that starts at once running fn(param) and writes its id.
APIRET DosCreateThread(TID* tid, PFNTHREAD fn, ULONG param, ULONG flags, ULONG stackSize);

// Ends the thread cooperatively: every blocking call it is in or enters
// returns at once with ERROR_INTERRUPT (a sleep ends, a queue read takes
// nothing, a send or a cross-thread call not yet started is dropped unrun,
// a session start is refused, or given up with its player ended and no
// notice, a session stop leaves the rest of the stopping to the
// supervisor), and the thread's code, which checks what its calls return,
// ends itself. As the program exits, every such thread still running is
// ended so and joined. Returns once the thread has ended, so it takes
// no further step after the call. Ending a thread that has ended already
// does nothing.
APIRET DosKillThread(TID tid);

// Waits until the thread has ended. While it waits, the calling thread still
// serves synchronous sends other threads make to it, so a thread that waits
// for another can never deadlock against a send coming the other way.
APIRET DosWaitThread(TID* tid, ULONG option);

// Ends the calling thread (EXIT_THREAD). Must be called on a thread made by
// DosCreateThread.
[[noreturn]] void DosExit(ULONG action, ULONG result);

// Pauses the calling thread; ERROR_INTERRUPT when the thread is being ended,
// which ends the sleep at once.
APIRET DosSleep(ULONG milliseconds);

// A tone on the default sound output; silent, and just as long, without one.
// ERROR_INTERRUPT when the thread is being ended, which ends the tone at once.
APIRET DosBeep(ULONG frequency, ULONG duration);

// ---- Files ----------------------------------------------------------------

// Removes the file (unlink). Fails with what stopped it: ERROR_FILE_NOT_FOUND
// (no such file), ERROR_PATH_NOT_FOUND (a folder on the way is missing or no
// folder), ERROR_ACCESS_DENIED (no right to, or a folder),
// ERROR_SHARING_VIOLATION (in use), ERROR_WRITE_PROTECT (a read-only file
// system), ERROR_FILENAME_EXCED_RANGE (the name too long),
// ERROR_NOT_ENOUGH_MEMORY; anything else the system reports is
// ERROR_ACCESS_DENIED.
APIRET DosDelete(const char* fileName);

// ---- Queues (process-local, FIFO) ------------------------------------------

constexpr ULONG QUE_FIFO = 0;
constexpr ULONG QUE_CONVERT_ADDRESS = 4;

struct REQUESTDATA {
    PID pid;      // the writer
    ULONG ulData; // the event code; 0 for a session's end
};

// Fails with ERROR_QUE_NAME_EXISTS, leaving *queue untouched, when a queue of
// that name exists already.
APIRET DosCreateQueue(HQUEUE* queue, ULONG flags, const char* name);

// Takes the first notice off the queue; with DCWW_WAIT it blocks until one is
// there. The reader owns *data and releases it with DosFreeMem.
APIRET DosReadQueue(HQUEUE queue, REQUESTDATA* request, ULONG* dataLength, void** data,
                    ULONG element, ULONG wait, BYTE* priority, ULONG eventSem);

APIRET DosFreeMem(void* data);

// Puts a notice at the end of the queue. `data` must come from DosAllocMem.
APIRET DosWriteQueue(HQUEUE queue, ULONG request, ULONG dataLength, void* data, ULONG priority);
APIRET DosAllocMem(void** data, ULONG size);

// Looks a queue up by name; 0 when none exists.
HQUEUE queueByName(const char* name);

// ---- Sessions ---------------------------------------------------------------

constexpr USHORT SSF_RELATED_CHILD = 1;
constexpr USHORT SSF_FGBG_BACK = 1;
constexpr USHORT SSF_TRACEOPT_NONE = 0;
constexpr USHORT SSF_INHERTOPT_PARENT = 1;
constexpr USHORT SSF_TYPE_DEFAULT = 0;
constexpr USHORT SSF_CONTROL_MINIMIZE = 4;
constexpr ULONG STOP_SESSION_SPECIFIED = 0;

struct STARTDATA {
    USHORT Length;
    USHORT Related;
    USHORT FgBg;
    USHORT TraceOpt;
    const char* PgmTitle;
    const char* PgmName;    // the command processor: "/bin/sh"
    const char* PgmInputs;  // "-c " followed by the one command
    const char* TermQ;      // the termination queue's name
    const void* Environment;
    USHORT InheritOpt;
    USHORT SessionType;
    const char* IconFile;
    ULONG PgmHandle;
    USHORT PgmControl;
    USHORT InitXPos;
    USHORT InitYPos;
    USHORT InitXSize;
    USHORT InitYSize;
    USHORT Reserved;
    char* ObjectBuffer;
    ULONG ObjectBuffLen;
};

// What a session's end puts on its termination queue (request code 0). The
// queue element is the notice followed by the last bytes the player wrote to
// its standard error (at most SESSION_ERROR_TAIL_MAX, none when it wrote
// nothing): dataLength is sizeof(SESSIONENDNOTICE) plus their number.
struct SESSIONENDNOTICE {
    USHORT idSession;
    USHORT usResult;  // exit status, or 128 + signal number
};

constexpr ULONG SESSION_ERROR_TAIL_MAX = 4096;

// The end of the player's standard error that follows the notice in an end
// notice's queue element (data, dataLength as DosReadQueue gave them); empty
// when there is none. The bytes are the player's own, in no set encoding.
std::string_view sessionErrorTail(const void* data, ULONG length);

// The last line of the text that holds more than blanks, without its line
// end; empty when there is none.
std::string_view lastNonEmptyLine(std::string_view text);

// Starts PgmName with "-c" and the rest of PgmInputs as its arguments, in a
// session and process group of its own (led by the shell, whose pid is
// returned), standard input and output on /dev/null, standard error on a
// pipe the supervisor drains (keeping its end), with the inherited
// environment, under a supervisor process that outlives Quaverly long enough
// to stop the session however Quaverly ends, and that nothing of the session
// outlives, however the supervisor ends. When the session has ended as a
// whole (the shell, and whatever it started, which is stopped as at
// DosStopSession once the shell has ended), one SESSIONENDNOTICE naming the
// session, with the shell's end, goes onto the queue named by TermQ.
// ERROR_INTERRUPT, with nothing left running and no notice, when the thread
// is being ended.
APIRET DosStartSession(const STARTDATA* start, ULONG* sessionId, PID* pid);

// A host extension for a player that Quaverly talks to: where the player's
// end of its socket goes.
enum class PlayerChannel {
    Stdio,       // the player's standard input and output
    Descriptor,  // the player's descriptor 3; its standard input and output stay /dev/null
};

// DosStartSession for a driven player: the session's player gets one end
// of a stream socket as the channel says, and *channel receives the other
// end (close-on-exec, non-blocking), which the caller owns and closes. Its
// end of file means the player and whatever shares its end have ended.
// Nothing but the player holds that end: not the supervisor, its guard, or
// another session. On failure *channel is -1.
APIRET DosStartDrivenSession(const STARTDATA* start, PlayerChannel kind, ULONG* sessionId,
                             PID* pid, int* channel);

// Ends the session's whole process group: SIGTERM to the group (the player
// itself receives it), SIGCONT so a paused player can act on it, up to 300 ms
// for the group to end, then SIGKILL for whatever is left. Returns once the
// session has ended (a supervisor that does not answer is ended by force
// after 2 s). Fails and changes nothing for a session that has ended.
// ERROR_INTERRUPT when the thread is being ended: the stop goes on without
// it. ERROR_SMG_SESSION_NOT_ENDED when the supervisor, ended by force, is
// still not gone after as long again: the session's end is not known.
APIRET DosStopSession(ULONG scope, ULONG sessionId);

// SIGSTOP to the session's whole process group, a moment after the call;
// ERROR_SMG_INVALID_SESSION_ID for a session that has ended.
APIRET DosPauseSession(ULONG sessionId);

// SIGCONT to the session's whole process group; the same failure rule.
APIRET DosResumeSession(ULONG sessionId);

// Stops every session still running as DosStopSession does, all at once,
// and reaps them; called as the program ends. ERROR_SMG_SESSION_NOT_ENDED
// when a supervisor is still there after it was ended by force.
APIRET DosStopAllSessions();
