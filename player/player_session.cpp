/*
 * Launches one player command line through /bin/sh -c in a related background child session, and
 * waits for that session's end notice on a named termination queue shared by every launch.
 * SessionRequest owns the strings that its STARTDATA points into, so it must outlive the start
 * call. startSession builds one request per launch and makes sure the queue exists before
 * starting. waitForSessionEnd reads notices until one names the given session, and turns that
 * notice's error tail into one status line.
 */
#include "player/player_session.h"

#include "player/one_line.h"

#include <atomic>
#include <cstring>

SessionRequest::SessionRequest(const std::string& commandLine)
    : title_(SESSION_TITLE),
      program_(COMMAND_PROCESSOR),
      inputs_("-c " + commandLine),
      queueName_(TERMINATION_QUEUE)
{
    data_.Length = sizeof(STARTDATA);  // the whole record is valid
    data_.Related = SSF_RELATED_CHILD;
    data_.FgBg = SSF_FGBG_BACK;
    data_.TraceOpt = SSF_TRACEOPT_NONE;
    data_.PgmTitle = title_.c_str();
    data_.PgmName = program_.c_str();
    data_.PgmInputs = inputs_.c_str();
    data_.TermQ = queueName_.c_str();
    data_.Environment = nullptr;
    data_.InheritOpt = SSF_INHERTOPT_PARENT;
    data_.SessionType = SSF_TYPE_DEFAULT;
    data_.IconFile = nullptr;
    data_.PgmHandle = 0;
    data_.PgmControl = SSF_CONTROL_MINIMIZE;
    data_.ObjectBuffer = objectBuffer_;
    data_.ObjectBuffLen = sizeof objectBuffer_;
}

namespace {

// The termination queue's handle, once a start has made it.
std::atomic<HQUEUE> g_terminationQueue{0};

// The first launch creates the queue; later ones find the name taken and
// keep the handle. A handle lost some other way is looked up by name.
void makeTerminationQueue()
{
    HQUEUE queue = g_terminationQueue;
    if (DosCreateQueue(&queue, QUE_FIFO | QUE_CONVERT_ADDRESS, TERMINATION_QUEUE) == NO_ERROR)
        g_terminationQueue = queue;
    else if (g_terminationQueue == 0)
        g_terminationQueue = queueByName(TERMINATION_QUEUE);
}

SessionStart startSession(const std::string& commandLine, std::optional<PlayerChannel> kind,
                          int* channel)
{
    SessionRequest request(commandLine);

    // Before the start, so the queue named in TermQ exists by the time the session's end is
    // reported.
    makeTerminationQueue();
    SessionStart start;
    // A channel kind means a driven start; without one the plain start is used and channel, null
    // in that case, is not passed on.
    start.rc = kind ? DosStartDrivenSession(&request.data(), *kind, &start.sessionId, &start.pid,
                                            channel)
                    : DosStartSession(&request.data(), &start.sessionId, &start.pid);
    return start;
}

}  // namespace

SessionStart startPlayerSessionQuietly(const std::string& commandLine)
{
    return startSession(commandLine, std::nullopt, nullptr);
}

SessionStart startDrivenSessionQuietly(const std::string& commandLine, PlayerChannel kind,
                                       int* channel)
{
    return startSession(commandLine, kind, channel);
}

HQUEUE terminationQueue()
{
    return g_terminationQueue;
}

std::string lastErrorLine(std::string_view errorTail)
{
    return withControlsAsSpaces(std::string(lastNonEmptyLine(errorTail)));
}

SessionEnd waitForSessionEnd(ULONG session)
{
    for (;;) {
        REQUESTDATA request{};
        ULONG length = 0;
        void* data = nullptr;
        BYTE priority = 0;
        SessionEnd end;
        end.rc = DosReadQueue(terminationQueue(), &request, &length, &data, 0, DCWW_WAIT,
                              &priority, 0);
        if (end.rc != NO_ERROR)
            return end;
        SESSIONENDNOTICE notice{};  // id 0 names no session
        // A message shorter than a notice leaves idSession at 0, so it matches no session and is
        // passed over.
        if (data && length >= sizeof notice)
            std::memcpy(&notice, data, sizeof notice);
        // Only the low 16 bits of the session id are compared, because the notice carries
        // idSession as a USHORT.
        if (notice.idSession == USHORT(session)) {
            end.exitStatus = notice.usResult;
            end.errorLine = lastErrorLine(sessionErrorTail(data, length));
            // The notice's memory is freed only after the error line has been copied out of it
            // into a std::string.
            DosFreeMem(data);
            return end;
        }
        DosFreeMem(data);
    }
}
