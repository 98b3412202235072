/*
 * Judges the session bus from the environment alone: an address in DBUS_SESSION_BUS_ADDRESS, or a
 * socket named bus in XDG_RUNTIME_DIR. An empty variable counts as unset.
 */
#include "platform/session_bus.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

const char* announcedAddress()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return address && *address ? address : nullptr;
}

bool runtimeBusSocketExists()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return false;
    struct stat info {};
    return ::stat((std::string(runtime) + "/bus").c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

}  // namespace

bool sessionBusAnnounced()
{
    return announcedAddress() || runtimeBusSocketExists();
}

bool sessionBusConnectsWithoutLaunching()
{
    // An announced address decides alone: an autolaunch address gives false even when the runtime
    // socket exists.
    if (const char* address = announcedAddress())
        return std::strstr(address, "autolaunch:") == nullptr;
    return runtimeBusSocketExists();
}
