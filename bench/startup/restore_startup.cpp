// Quaverly's start-up in the folder QUAVERLY_BENCH_FOLDER below the current
// directory, with its session keeper as the desktop launch starts it: a
// folder whose state file remembers a list, or one with none. It ends as
// soon as the main dialog is on screen.
#include "platform/doscalls.h"
#include "shell/main_dialog.h"
#include "shell/session_keeper.h"
#include "shell/startup.h"
#include "shown_probe.h"

#include <unistd.h>

int main(int argc, char** argv)
{
    if (!pmInitPlatform(argc, argv) || ::chdir(QUAVERLY_BENCH_FOLDER) != 0)
        return 2;
    startSessionKeeper(true);
    reportWhenShown("Quaverly v0.5", [] { WinPostMsg(hwndMain, WM_CLOSE, 0, 0); });
    const int status = runQuaverly();
    DosStopAllSessions();
    finishSessionKeeper();
    return status;
}
