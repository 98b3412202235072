/*
 * Builds the localized texts for an error box about a player that cannot be run, each ending where
 * the caller appends a return code or exit status.
 */
#include "player/player_errors.h"

#include "platform/doscalls.h"
#include "resources/texts.h"

std::string playerMissingText(const std::string& playerPath, APIRET rc)
{
    return fillIn(localText(rc == ERROR_ACCESS_DENIED
                                ? QT_TRANSLATE_NOOP("Quaverly", "The player \"%1\" is not executable, rc=")
                                : QT_TRANSLATE_NOOP("Quaverly", "The player \"%1\" was not found, rc=")),
                  {playerPath});
}

bool playerCouldNotRun(USHORT exitStatus)
{
    // A shell uses 127 when it finds no command and 126 when it finds one it cannot execute; any
    // other status comes from the player itself.
    return exitStatus == 126 || exitStatus == 127;
}

std::string playerNotRunText(const std::string& playerPath)
{
    return fillIn(localText(QT_TRANSLATE_NOOP("Quaverly", "The player \"%1\" could not be run, exit status ")),
                  {playerPath});
}
