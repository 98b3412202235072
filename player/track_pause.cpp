#include "player/track_pause.h"

#include "platform/doscalls.h"
#include "platform/pmwin.h"
#include "player/playback.h"
#include "resources/resource_ids.h"
#include "resources/texts.h"
#include "shell/main_dialog.h"

namespace {

// Main thread only. The paused session (0: none) and the status text it had.
ULONG g_pausedSession = 0;
std::string g_playingText;

std::string currentStatusText()
{
    char buffer[1024] = "";
    WinQueryDlgItemText(hwndMain, ID_STATUS, sizeof buffer, buffer);
    return buffer;
}

// Puts the playing text back unless something else has been shown since.
void restorePlayingText()
{
    if (WinIsWindow(NULLHANDLE, hwndMain) && currentStatusText() == pausedText(g_playingText))
        setStatusText(g_playingText.c_str());
}

}  // namespace

std::string pausedText(const std::string& playingText)
{
    return fillIn(localText(QT_TRANSLATE_NOOP("Quaverly", "Paused: %1")), {playingText});
}

bool trackPaused()
{
    // A session that another track has replaced is no longer paused.
    return g_pausedSession != 0 && g_pausedSession == playback.sessionId;
}

bool pauseTrack()
{
    if (trackPaused())
        return true;
    const ULONG session = playback.sessionId;
    if (session == 0 || DosPauseSession(session) != NO_ERROR)
        return false;
    g_pausedSession = session;
    g_playingText = currentStatusText();
    setStatusText(pausedText(g_playingText).c_str());
    return true;
}

bool resumeTrack()
{
    if (!trackPaused()) {
        g_pausedSession = 0;
        return false;
    }
    // A session ended from outside while paused has nothing to continue;
    // either way the track no longer counts as paused.
    DosResumeSession(g_pausedSession);
    g_pausedSession = 0;
    restorePlayingText();
    return true;
}

void forgetPause()
{
    if (g_pausedSession == 0)
        return;
    g_pausedSession = 0;
    restorePlayingText();
}
