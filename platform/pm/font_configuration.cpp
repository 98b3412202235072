#include "platform/pm/font_configuration.h"

#include <fontconfig/fontconfig.h>

#include <thread>

namespace pm {
namespace {

// Joined before the first window, and at the latest when the program ends,
// so no thread is left running fontconfig at exit.
struct ConfigurationReader {
    std::thread thread;
    ~ConfigurationReader()
    {
        if (thread.joinable())
            thread.join();
    }
};

ConfigurationReader& reader()
{
    static ConfigurationReader instance;
    return instance;
}

}  // namespace

void startReadingFontConfiguration()
{
    ConfigurationReader& r = reader();
    if (r.thread.joinable())
        return;
    // FcInit makes the configuration current once: a second caller that
    // comes while it is read builds its own and drops it, so a toolkit that
    // needs a font early still works, only without the gain.
    r.thread = std::thread([] { FcInit(); });
}

void awaitFontConfiguration()
{
    ConfigurationReader& r = reader();
    if (r.thread.joinable())
        r.thread.join();
}

}  // namespace pm
