#include "platform/pm/start_up_tasks.h"

#include <QDBusConnection>

#include <fontconfig/fontconfig.h>

#include <thread>

namespace pm {
namespace {

// A step's thread, joined where its result is first needed, and at the
// latest when the program ends.
struct Task {
    std::thread thread;
    ~Task() { await(); }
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
    Task& task = fontConfiguration();
    if (task.thread.joinable())
        return;
    // FcInit makes the configuration current once: a second caller that
    // comes while it is read builds its own and drops it, so a toolkit that
    // needs a font early still works, only without the gain.
    task.thread = std::thread([] { FcInit(); });
}

void awaitFontConfiguration()
{
    fontConfiguration().await();
}

void startConnectingSessionBus()
{
    Task& task = sessionBus();
    if (task.thread.joinable())
        return;
    // The connection is made once per process and shared: whoever asks
    // while it is being made waits for it (so the main thread's first window
    // does, and the thread has ended before the program can), and a failed
    // one is kept as failed, not tried again.
    task.thread = std::thread([] { QDBusConnection::sessionBus(); });
}

}  // namespace pm
