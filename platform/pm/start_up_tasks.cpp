#include "platform/pm/start_up_tasks.h"

#include "platform/session_bus.h"

#include <QDBusConnection>

#include <fontconfig/fontconfig.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <system_error>
#include <thread>

namespace pm {
namespace {

// A step's thread, joined where its result is first needed, and at the
// latest when the program ends.
struct Task {
    std::thread thread;
    ~Task() { await(); }
    // Where no thread can be had the step is left to the toolkit, which
    // takes it on the main thread when it first needs it, as it would anyway.
    template <typename Step>
    void start(Step step)
    {
        if (thread.joinable())
            return;
        try {
            thread = std::thread(step);
        } catch (const std::system_error&) {
        }
    }
    void await()
    {
        if (thread.joinable())
            thread.join();
    }
};

Task& fontConfiguration()
{
    static Task task;
    return task;
}

Task& sessionBus()
{
    static Task task;
    return task;
}

// Reading the font configuration reads the environment and the locale,
// and the toolkit changes both while it starts: it sets the locale from the
// environment, and its display plugins take a launcher's startup notice out
// of the environment (DESKTOP_STARTUP_ID on X11; XDG_ACTIVATION_TOKEN and
// WAYLAND_SOCKET on Wayland). Another thread must not read either while it
// changes. So the locale is set here first, as the toolkit sets it (its own
// call then puts the same values back), and the reading runs beside the
// toolkit only when no startup notice is in the environment and the locale's
// character set is UTF-8 (with any other the toolkit may change it again).
bool toolkitStartLeavesLocaleAndEnvironment()
{
    for (const char* notice : {"DESKTOP_STARTUP_ID", "XDG_ACTIVATION_TOKEN", "WAYLAND_SOCKET"})
        if (std::getenv(notice))
            return false;
    if (!std::setlocale(LC_ALL, ""))
        return false;
    const char* characterSet = nl_langinfo(CODESET);
    return std::strcmp(characterSet, "UTF-8") == 0 || std::strcmp(characterSet, "utf8") == 0;
}

}  // namespace

void startReadingFontConfiguration()
{
    // Otherwise the toolkit reads it on the main thread at its first font.
    if (!toolkitStartLeavesLocaleAndEnvironment())
        return;
    // FcInit makes the configuration current once: a second caller that
    // comes while it is read builds its own and drops it, so a toolkit that
    // needs a font early still works, only without the gain.
    fontConfiguration().start([] { FcInit(); });
}

void awaitFontConfiguration()
{
    fontConfiguration().await();
}

void startConnectingSessionBus()
{
    // Only a bus reached without launching one: libdbus forks to launch a
    // bus, and a fork while the main thread works (holding locks of its
    // allocator or others) can leave the child stuck before it executes the
    // launcher. The toolkit's bridge then makes that attempt on the main
    // thread, with the process's other threads waiting, as before.
    if (!sessionBusConnectsWithoutLaunching())
        return;
    // The connection is made once per process and shared: whoever asks
    // while it is being made waits for it (so the main thread's first window
    // does, and the thread has ended before the program can), and a failed
    // one is kept as failed, not tried again.
    sessionBus().start([] { QDBusConnection::sessionBus(); });
}

}  // namespace pm
