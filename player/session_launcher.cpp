/*
 * Wraps the quiet session start, showing an error box with the return code on failure.
 */
#include "player/session_launcher.h"

#include "player/error_box.h"

SessionStart startPlayerSession(const std::string& commandLine)
{
    SessionStart start = startPlayerSessionQuietly(commandLine);
    if (start.rc != NO_ERROR)
        showErrorBox("DosStartSession error, rc=", start.rc);
    return start;
}
