#include "player/session_launcher.h"

#include "platform/pmwin.h"

SessionStart startPlayerSession(const std::string& commandLine)
{
    SessionStart start = launchPlayerSession(commandLine);
    if (start.rc != NO_ERROR)
        showErrorBox("DosStartSession error, rc=", start.rc);
    return start;
}

void showErrorBox(const std::string& message, ULONG code)
{
    // The message is never cut: it may name a path.
    const std::string text = message + std::to_string(code);
    WinMessageBox(HWND_DESKTOP, NULLHANDLE, text.c_str(), "Error!", 0, MB_OK | MB_ERROR);
}
