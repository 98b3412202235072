// Helpers for tests that drive the real widgets: pumping the event loop,
// waiting with a bound, clicking controls, and acting inside modal loops.
#pragma once

#include "platform/dos/kernel.h"
#include "platform/pm/pm_internal.h"
#include "platform/pmwin.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <source_location>
#include <thread>

namespace gui {

// Processes events for about ms milliseconds.
inline void pump(int ms = 20)
{
    QElapsedTimer t;
    t.start();
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        dos::serveInbox();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (t.elapsed() < ms);
}

// Pumps events until pred() holds or timeoutMs passes; returns pred().
inline bool waitUntil(const std::function<bool()>& pred, int timeoutMs = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        dos::serveInbox();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Pumps events until everything posted to this thread before the call (the
// program's posted messages and the toolkit's queued calls) has been
// handled: a queued call made now runs after them. The sign a test waits for
// before it asserts that a posted consequence did not come. Messages those
// handlers post in turn are not waited for.
inline bool waitUntilPostedHandled(int timeoutMs = 5000)
{
    auto reached = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(qApp, [reached] { *reached = true; }, Qt::QueuedConnection);
    return waitUntil([reached] { return *reached; }, timeoutMs);
}

inline QWidget* widget(HWND hwnd) { return pm::widgetOf(hwnd); }
inline QWidget* item(HWND dialog, ULONG id) { return pm::widgetOf(WinWindowFromID(dialog, id)); }

// Runs step once the event loop turns, e.g. inside a modal dialog that the
// code under test opens next.
inline void soon(std::function<void()> step, int delayMs = 0)
{
    QTimer::singleShot(delayMs, qApp, std::move(step));
}

// How a wait that timed out fails its program: the GUI test programs record
// a test failure (tests/support/gui_main.cpp); any other program that waits
// so (a probe, a benchmark) says where and aborts.
inline void (*timedOut)(const std::source_location& where) = nullptr;

inline void failTimedOut(const std::source_location& where)
{
    if (timedOut) {
        timedOut(where);
        return;
    }
    std::fprintf(stderr, "%s:%u: the awaited condition did not hold in time\n", where.file_name(),
                 unsigned(where.line()));
    std::abort();
}

// Runs step as soon as pred() holds, checking while any loop runs. After
// timeoutMs without it the wait fails (see timedOut), and the step still
// runs so a modal loop the test waits in is left and the test ends.
inline void when(std::function<bool()> pred, std::function<void()> step, int timeoutMs = 10000,
                 std::source_location where = std::source_location::current())
{
    auto* timer = new QTimer(qApp);
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [=] {
        const bool held = pred();
        if (held || clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
            delete clock;
            if (!held)
                failTimedOut(where);
            step();
        }
    });
    timer->start(5);
}

// The visible top-level window of the given PM title, or nullptr.
inline QWidget* topLevelTitled(const QString& title)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == title)
            return w;
    return nullptr;
}

}  // namespace gui
