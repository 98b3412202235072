// Helpers for tests that drive the real widgets: pumping the event loop,
// waiting with a bound, clicking controls, and acting inside modal loops.
#pragma once

#include "platform/dos/kernel.h"
#include "platform/pm/pm_internal.h"
#include "platform/pmwin.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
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

inline QWidget* widget(HWND hwnd) { return pm::widgetOf(hwnd); }
inline QWidget* item(HWND dialog, ULONG id) { return pm::widgetOf(WinWindowFromID(dialog, id)); }

// Runs step once the event loop turns, e.g. inside a modal dialog that the
// code under test opens next.
inline void soon(std::function<void()> step, int delayMs = 0)
{
    QTimer::singleShot(delayMs, qApp, std::move(step));
}

// Runs step as soon as pred() holds, checking while any loop runs; gives up
// after timeoutMs so a broken test fails instead of hanging.
inline void when(std::function<bool()> pred, std::function<void()> step, int timeoutMs = 10000)
{
    auto* timer = new QTimer(qApp);
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [=] {
        if (pred() || clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
            delete clock;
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
