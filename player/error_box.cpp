#include "player/error_box.h"

#include "platform/pmwin.h"

void showErrorBox(const std::string& message, ULONG code)
{
    // The message is never cut: it may name a path.
    const std::string text = message + std::to_string(code);
    WinMessageBox(HWND_DESKTOP, NULLHANDLE, text.c_str(), "Error!", 0, MB_OK | MB_ERROR);
}
