// The busy pointer shown while work goes on in the background: Qt's busy
// cursor (an arrow with a wait sign), which keeps every window usable.
#include "platform/pmwin.h"

#include <QApplication>
#include <QCursor>

namespace {
bool g_busy = false;  // main thread only
}  // namespace

BOOL pmShowBusyPointer(BOOL busy)
{
    if (bool(busy) == g_busy)
        return TRUE;
    g_busy = busy;
    if (busy)
        QApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    else
        QApplication::restoreOverrideCursor();
    return TRUE;
}
