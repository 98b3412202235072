#include "extra/logo_window.h"

#include "resources/resource_ids.h"
#include "shell/main_handles.h"
#include "shell/settings.h"

namespace {
// Loaded at the first paint and kept for the window's life.
HBITMAP logoBitmap = NULLHANDLE;

void paintLogo(HWND hwnd)
{
    RECTL update;
    HPS ps = WinBeginPaint(hwnd, NULLHANDLE, &update);
    if (!logoBitmap)
        logoBitmap = GpiLoadBitmap(ps, NULLHANDLE, BMP_LOGO, 0, 0);
    // Unscaled, lower-left corner at the client's lower-left corner: the
    // bitmap's top rows that do not fit are cut off.
    const POINTL origin{0, 0};
    WinDrawBitmap(ps, logoBitmap, nullptr, &origin, CLR_BACKGROUND, CLR_BACKGROUND, DBM_NORMAL);
    WinEndPaint(ps);
}
}  // namespace

MRESULT logoWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    // Every message starts the timer over, so it fires only once the window
    // has had no message for the whole delay.
    WinStartTimer(hab, hwnd, TID_LOGO, ULONG(settings.logoDelayMs));
    switch (msg) {
    case WM_PAINT:
        paintLogo(hwnd);
        return 0;
    case WM_TIMER:
        WinDestroyWindow(hwnd);
        WinDestroyMsgQueue(hmq);
        return 0;
    case WM_CLOSE:
        return 0;  // the logo cannot be closed; it ends with its timer
    case WM_DESTROY:
        if (logoBitmap) {
            GpiDeleteBitmap(logoBitmap);
            logoBitmap = NULLHANDLE;
        }
        return 0;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}
