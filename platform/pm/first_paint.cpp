// Work deferred until a window's first paint: an event filter that sees the
// first paint event and queues the work behind it, then removes itself.
#include "platform/pm/pm_internal.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QWidget>

namespace {

class FirstPaintWatcher : public QObject {
public:
    FirstPaintWatcher(QWidget* widget, void (*fn)()) : QObject(widget), fn_(fn) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // Queued: it runs once this paint and its flush are done.
            QMetaObject::invokeMethod(qApp, fn_, Qt::QueuedConnection);
            deleteLater();
        }
        return false;
    }

private:
    void (*fn_)();
};

}  // namespace

void pmAfterFirstPaint(HWND hwnd, void (*fn)())
{
    QWidget* widget = pm::widgetOf(hwnd);
    if (!widget || !fn)
        return;
    widget->installEventFilter(new FirstPaintWatcher(widget, fn));
}
