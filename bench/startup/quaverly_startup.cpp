// Quaverly's own start-up with its settings file in the current directory,
// ended as soon as the main dialog is on screen.
#include "platform/doscalls.h"
#include "shell/main_dialog.h"
#include "shell/startup.h"
#include "shown_probe.h"

#include <QWindow>

int main(int argc, char** argv)
{
    if (!pmInitPlatform(argc, argv))
        return 2;
    reportWhenShown("Quaverly v0.5", [] { WinPostMsg(hwndMain, WM_CLOSE, 0, 0); });
    const int status = runQuaverly();
    DosStopAllSessions();
    return status;
}
