#include "shell/quaverly_main.h"

#include "platform/doscalls.h"
#include "player/playback.h"
#include "shell/instance_server.h"
#include "shell/session_keeper.h"
#include "shell/startup.h"

#include <cstdio>

int runQuaverlyToTheEnd()
{
    const int status = runQuaverly();
    // The windows are gone: a launch from now on starts a Quaverly of its
    // own instead of handing its files to one that is ending.
    stopInstanceServer();
    // No player started by Quaverly outlives it: the play-all worker ends
    // where it stands, then every player session is stopped and reaped.
    // (Ends that never come here, a crash, SIGKILL, the display lost, are
    // the session supervisors' to handle.)
    endAllPlaying();
    if (DosStopAllSessions() == ERROR_SMG_SESSION_NOT_ENDED)
        std::fprintf(stderr, "Quaverly: a player's session did not end as Quaverly ended.\n");
    // The place where the last track stopped, and any change not written yet.
    finishSessionKeeper();
    return status;
}
