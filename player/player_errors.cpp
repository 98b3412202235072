#include "player/player_errors.h"

#include "platform/doscalls.h"

std::string playerMissingText(const std::string& playerPath, APIRET rc)
{
    return "The player \"" + playerPath + "\" " +
           (rc == ERROR_ACCESS_DENIED ? "is not executable" : "was not found") + ", rc=";
}

bool playerCouldNotRun(USHORT exitStatus)
{
    return exitStatus == 126 || exitStatus == 127;
}

std::string playerNotRunText(const std::string& playerPath)
{
    return "The player \"" + playerPath + "\" could not be run, exit status ";
}
