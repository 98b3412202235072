// Quaverly: a playlist front end for a command-line audio player.
#include "platform/pmwin.h"
#include "resources/texts.h"
#include "shell/command_line.h"
#include "shell/hand_over_message.h"
#include "shell/instance_label.h"
#include "shell/instance_server.h"
#include "shell/main_dialog.h"
#include "shell/quaverly_main.h"
#include "shell/session_keeper.h"
#include "shell/single_instance.h"
#include "shell/startup.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// How long a launch waits for the running Quaverly to take its files.
constexpr auto HAND_OVER_PATIENCE = std::chrono::seconds(10);

std::string currentDirectory()
{
    char buffer[4096];
    return ::getcwd(buffer, sizeof buffer) ? buffer : ".";
}

// Says a problem where the user will see it: on standard error, in
// English as the program's other terminal output, and in a box too, in the
// user's language, when started from a menu, where nobody reads standard
// error. The problem is a marked pattern; the reasons filled in are not
// translated.
int fail(const CommandLine& line, const char* problem, std::initializer_list<std::string> reasons, int status)
{
    std::fprintf(stderr, "Quaverly: %s.\n", fillIn(problem, reasons).c_str());
    if (!line.desktopLaunch)
        return status;
    char name[] = "quaverly";
    int argc = 1;
    char* argv[] = {name, nullptr};
    if (!pmInitPlatform(argc, argv))
        return status;
    const std::string text = "Quaverly: " + fillIn(localText(problem), reasons) + ".";
    const HAB anchor = WinInitialize(0);
    const HMQ queue = WinCreateMsgQueue(anchor, 0);
    WinMessageBox(HWND_DESKTOP, NULLHANDLE, text.c_str(), ERROR_TITLE, 0, MB_OK | MB_ERROR);
    WinDestroyMsgQueue(queue);
    WinTerminate(anchor);
    return status;
}

struct Claim {
    int listeningFd = -1;     // this launch runs Quaverly for the folder
    int exitStatus = -1;      // this launch is done (files handed over or refused)
    std::string instanceFolder;
};

// Tells on standard error why no other launch can find this Quaverly.
void sayRunningAlone(const std::string& reason)
{
    std::fprintf(stderr, "Quaverly: %s; this Quaverly runs on its own.\n", reason.c_str());
}

// Hands the files to the Quaverly running for dataFolder, or claims the
// folder for this launch. Without a usable socket folder this launch runs
// on its own, as before there was a hand-over.
Claim handOverOrClaim(const CommandLine& line, const std::string& dataFolder)
{
    Claim result;
    std::string reason;
    result.instanceFolder = instanceFolder(std::getenv("XDG_RUNTIME_DIR"), reason);
    if (result.instanceFolder.empty()) {
        sayRunningAlone(reason);
        return result;
    }
    const std::optional<std::string> message =
        encodeHandOver({playsFirstFile(line), dataFolder, line.files}, reason);
    // A Quaverly that was ending when it was reached closes without an
    // answer; the name is then free, or held by a newer launch. One that
    // serves other launches says so; this launch tries again, within the
    // same patience, after a pause of its own (so launches told at the
    // same moment do not come back together).
    const auto giveUp = std::chrono::steady_clock::now() + HAND_OVER_PATIENCE;
    const auto pause = std::chrono::milliseconds(10 + ::getpid() % 30);
    for (int endings = 0; endings < 3;) {
        InstanceClaim claim = claimInstance(result.instanceFolder, dataFolder);
        switch (claim.outcome) {
        case InstanceClaim::Outcome::Listening:
            result.listeningFd = claim.fd;
            return result;
        case InstanceClaim::Outcome::Unavailable:
            sayRunningAlone(claim.reason);
            return result;
        case InstanceClaim::Outcome::Running:
        case InstanceClaim::Outcome::Busy: break;
        }
        if (!message) {
            if (claim.fd >= 0)
                ::close(claim.fd);
            result.exitStatus = fail(line, QT_TRANSLATE_NOOP("Quaverly", "cannot hand the files to the running Quaverly: %1"), {reason}, 1);
            return result;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            giveUp - std::chrono::steady_clock::now());
        const HandOverAnswer answer =
            claim.outcome == InstanceClaim::Outcome::Busy
                ? HandOverAnswer{HandOverAnswer::Outcome::Busy, claim.reason}
                : handOverMessage(claim.fd, *message, int(std::max<long long>(0, left.count())));
        switch (answer.outcome) {
        case HandOverAnswer::Outcome::Taken: result.exitStatus = 0; return result;
        case HandOverAnswer::Outcome::Refused:
            result.exitStatus = fail(line, QT_TRANSLATE_NOOP("Quaverly", "the running Quaverly refused the files: %1"), {answer.reason}, 1);
            return result;
        case HandOverAnswer::Outcome::NoAnswer:
            result.exitStatus = fail(line, QT_TRANSLATE_NOOP("Quaverly", "the running Quaverly does not answer (%1)"), {answer.reason}, 1);
            return result;
        case HandOverAnswer::Outcome::Busy:
            if (std::chrono::steady_clock::now() + pause >= giveUp) {
                result.exitStatus = fail(line, QT_TRANSLATE_NOOP("Quaverly", "the running Quaverly is busy with other launches; the files were not added"), {}, 1);
                return result;
            }
            std::this_thread::sleep_for(pause);
            break;
        case HandOverAnswer::Outcome::Ended: ++endings; break;
        }
    }
    result.exitStatus = fail(line, QT_TRANSLATE_NOOP("Quaverly", "the running Quaverly keeps closing the connection"), {}, 1);
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    const CommandLine line = parseCommandLine(argc, argv, currentDirectory());
    switch (line.action) {
    case CommandLine::Action::Help:
        std::fputs(helpText(programName(argc > 0 ? argv[0] : nullptr)).c_str(), stdout);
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
    std::string reason;
    if (line.desktopLaunch &&
        !enterDataDirectory(desktopDataDirectory(std::getenv("XDG_DATA_HOME"), std::getenv("HOME")),
                            reason))
        return fail(line, QT_TRANSLATE_NOOP("Quaverly", "cannot keep its files: %1"), {reason}, 1);

    // Before any window: hand the files to the Quaverly of this folder, or
    // become it. The current directory is the data folder, canonical.
    const std::string dataFolder = currentDirectory();
    const Claim claim = handOverOrClaim(line, dataFolder);
    if (claim.exitStatus >= 0)
        return claim.exitStatus;

    // The toolkit sees no argument: every option is Quaverly's own.
    int toolkitArgc = 1;
    char* toolkitArgv[] = {argv[0], nullptr};
    if (!pmInitPlatform(toolkitArgc, toolkitArgv))
        return 2;
    // From the menu song names are kept: the folder gets a database.
    if (line.desktopLaunch && !ensureSongDatabase(reason))
        std::fprintf(stderr, "Quaverly: %s; song names are not kept.\n", reason.c_str());
    if (claim.listeningFd >= 0) {
        startInstanceServer(claim.listeningFd, claim.instanceFolder, dataFolder);
        // Others that run for other folders: this one names its folder.
        setInstanceLabel(otherRunningInstances(claim.instanceFolder, dataFolder), dataFolder);
    }
    setStartupFiles(line.files, playsFirstFile(line));
    // The volume and play modes of the last run; from the menu, its list.
    startSessionKeeper(line.desktopLaunch);
    return runQuaverlyToTheEnd();
}
