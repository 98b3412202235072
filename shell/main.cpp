// Quaverly: a playlist front end for a command-line audio player.
#include "platform/pmwin.h"
#include "shell/command_line.h"
#include "shell/main_dialog.h"
#include "shell/quaverly_main.h"
#include "shell/startup.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string currentDirectory()
{
    char buffer[4096];
    return ::getcwd(buffer, sizeof buffer) ? buffer : ".";
}

}  // namespace

int main(int argc, char** argv)
{
    const CommandLine line = parseCommandLine(argc, argv, currentDirectory());
    switch (line.action) {
    case CommandLine::Action::Help:
        std::fputs(helpText(argc > 0 && argv[0] ? argv[0] : "quaverly").c_str(), stdout);
        return 0;
    case CommandLine::Action::Version:
        std::fputs(versionText().c_str(), stdout);
        return 0;
    case CommandLine::Action::Error:
        std::fprintf(stderr, "Quaverly: %s.\n", line.error.c_str());
        return 2;
    case CommandLine::Action::Run:
        break;
    }
    // The toolkit sees no argument: every option is Quaverly's own.
    int toolkitArgc = 1;
    char* toolkitArgv[] = {argv[0], nullptr};
    if (!pmInitPlatform(toolkitArgc, toolkitArgv))
        return 2;
    if (line.desktopLaunch) {
        std::string reason;
        if (!enterDataDirectory(desktopDataDirectory(std::getenv("XDG_DATA_HOME"), std::getenv("HOME")),
                                reason)) {
            // Started from a menu nobody reads standard error: say it in a box too.
            const std::string text = "Quaverly cannot keep its files: " + reason + ".";
            std::fprintf(stderr, "Quaverly: %s.\n", reason.c_str());
            const HAB hab = WinInitialize(0);
            const HMQ hmq = WinCreateMsgQueue(hab, 0);
            WinMessageBox(HWND_DESKTOP, NULLHANDLE, text.c_str(), "Error!", 0, MB_OK | MB_ERROR);
            WinDestroyMsgQueue(hmq);
            WinTerminate(hab);
            return 1;
        }
    }
    setStartupFiles(line.files);
    return runQuaverlyToTheEnd();
}
