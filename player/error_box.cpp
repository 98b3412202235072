#include "player/error_box.h"

#include "platform/pmwin.h"
#include "resources/texts.h"

void showErrorBox(const std::string& message, ULONG code)
{
    // The message is never cut: it may name a path.
    const std::string text = message + std::to_string(code);
    WinMessageBox(HWND_DESKTOP, NULLHANDLE, text.c_str(), ERROR_TITLE, 0, MB_OK | MB_ERROR);
}
