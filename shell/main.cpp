// Quaverly: a playlist front end for a command-line audio player.
#include "platform/doscalls.h"
#include "platform/pmwin.h"
#include "player/playback.h"
#include "shell/startup.h"

int main(int argc, char** argv)
{
    // Arguments are not used; the toolkit only needs them to start.
    if (!pmInitPlatform(argc, argv))
        return 2;
    const int status = runQuaverly();
    // No player started by Quaverly outlives it: the play-all worker ends
    // where it stands, then every player session is stopped and reaped.
    endAllPlaying();
    DosStopAllSessions();
    return status;
}
