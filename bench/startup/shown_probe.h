// Reports, once, the moment a program's first dialog is on screen: it prints
// "shown <CLOCK_REALTIME ns>" on standard output and quits the program.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <ctime>
#include <functional>

inline long long realtimeNanoseconds()
{
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

// Watches for a visible, exposed top-level window titled `title`, then calls
// close() so the program ends the way it normally does.
inline void reportWhenShown(const QString& title, std::function<void()> close)
{
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [=] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->windowTitle() == title && w->windowHandle() &&
                w->windowHandle()->isExposed()) {
                std::printf("shown %lld\n", realtimeNanoseconds());
                std::fflush(stdout);
                timer->stop();
                close();
                return;
            }
        }
    });
    timer->start(1);
}
