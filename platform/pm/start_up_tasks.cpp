#include "platform/pm/start_up_tasks.h"

#include <QDBusConnection>

#include <fontconfig/fontconfig.h>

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

}  // namespace

void startReadingFontConfiguration()
{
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
    // The connection is made once per process and shared: whoever asks
    // while it is being made waits for it (so the main thread's first window
    // does, and the thread has ended before the program can), and a failed
    // one is kept as failed, not tried again.
    sessionBus().start([] { QDBusConnection::sessionBus(); });
}

}  // namespace pm
