#include "shell/startup.h"

#include "extra/logo_window.h"
#include "platform/crt/replace_file.h"
#include "resources/resource_ids.h"
#include "shell/main_dialog.h"
#include "shell/settings.h"

POINTL logoFramePosition(LONG screenWidth, LONG screenHeight)
{
    // The vertical centring subtracts 134 although the frame is 135 high.
    return POINTL{(screenWidth - 390) / 2, (screenHeight - 134) / 2};
}

bool runLogoPhase()
{
    hab = WinInitialize(0);
    hmq = WinCreateMsgQueue(hab, 0);
    WinRegisterClass(hab, LOGO_CLASS, logoWindowProc, CS_SIZEREDRAW, 0);

    ULONG createFlags = FCF_BORDER | FCF_SHELLPOSITION | FCF_TASKLIST;
    HWND client = NULLHANDLE;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &createFlags, LOGO_CLASS,
                                    LOGO_CLASS, WS_VISIBLE, NULLHANDLE, 0, &client);
    const POINTL at = logoFramePosition(WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN),
                                        WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN));
    WinSetWindowPos(frame, HWND_TOP, at.x, at.y, LOGO_WIDTH, LOGO_HEIGHT,
                    SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ACTIVATE);

    // The logo window ends the loop by destroying the queue when its time is
    // up; a WM_QUIT ends it too, with the queue still there.
    QMSG msg{};
    while (WinGetMsg(hab, &msg, NULLHANDLE, 0, 0))
        WinDispatchMsg(hab, &msg);
    const bool quit = msg.msg == WM_QUIT;
    WinDestroyWindow(frame);
    // Gone at once, also for assistive technology: an empty dialog left in
    // the accessibility tree would be met before the main dialog.
    pmFreeDestroyedWindows();
    if (quit)
        WinDestroyMsgQueue(hmq);
    return !quit;
}

int runQuaverly()
{
    // A save cut short by a crash of an earlier run leaves its new file
    // beside the file it was to replace: gone before anything is read.
    crt::removeAbandonedSaves(".");
    pmRemoveAbandonedProfileSaves();
    {
        std::lock_guard guard(settingsLock());
        readSettingsFile(SETTINGS_FILE, settings, true);
    }
    if (settings.logoDelayMs > 0 && !runLogoPhase())
        return int(WinTerminate(hab));

    hab = WinInitialize(0);
    hmq = WinCreateMsgQueue(hab, 0);
    // The settings file may have changed while the logo showed; the logo
    // delay keeps the value read first.
    {
        std::lock_guard guard(settingsLock());
        readSettingsFile(SETTINGS_FILE, settings, false);
    }
    WinDlgBox(HWND_DESKTOP, NULLHANDLE, mainDialogProc, NULLHANDLE, DLG_MAIN, nullptr);
    WinDestroyMsgQueue(hmq);
    return int(WinTerminate(hab));
}
