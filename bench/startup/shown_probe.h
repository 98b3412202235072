// Reports, once, the moment a program's first dialog is on screen: it prints
// "shown <CLOCK_REALTIME ns>" on standard output and quits the program. With
// QUAVERLY_BENCH_SMAPS=FILE it also copies /proc/self/smaps to FILE then;
// with QUAVERLY_BENCH_WIDGETS set it lists the dialog's visible widgets on
// standard error (class, place, font), so a floor can be held to the same
// window.
#pragma once

#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>

inline long long realtimeNanoseconds()
{
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

inline void listWidgets(const QWidget* dialog)
{
    std::fprintf(stderr, "%s %dx%d\n", dialog->metaObject()->className(), dialog->width(), dialog->height());
    for (const QWidget* w : dialog->findChildren<const QWidget*>()) {
        if (!w->isVisible() || w->parentWidget() != dialog)
            continue;
        const QRect r = w->geometry();
        const QFontInfo font(w->font());
        std::fprintf(stderr, "  %-24s %4d %4d %4d %4d  %s %.1f%s\n", w->metaObject()->className(), r.x(), r.y(),
                     r.width(), r.height(), qPrintable(font.family()), font.pointSizeF(),
                     font.bold() ? " bold" : "");
    }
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
                if (std::getenv("QUAVERLY_BENCH_WIDGETS"))
                    listWidgets(w);
                // The memory map at this moment, for a look at what is
                // resident and whose it is.
                if (const char* dump = std::getenv("QUAVERLY_BENCH_SMAPS")) {
                    QFile in("/proc/self/smaps");
                    QFile out(QString::fromLocal8Bit(dump));
                    if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly))
                        out.write(in.readAll());
                }
                timer->stop();
                close();
                return;
            }
        }
    });
    timer->start(1);
}
