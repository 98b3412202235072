// Keyboard accelerators on Qt shortcuts: each key becomes a shortcut of the
// window's widget, for the whole window, that delivers the command.
#include "platform/pm/pm_internal.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

BOOL pmSetAccelerators(HWND hwnd, const ACCEL* table, ULONG count)
{
    QWidget* widget = pm::widgetOf(hwnd);
    if (!widget || (!table && count > 0))
        return FALSE;
    for (ULONG i = 0; i < count; ++i) {
        const ACCEL& key = table[i];
        int code = key.key;
        if (key.fs & AF_CHAR)
            code = QChar(key.key).toUpper().unicode();
        if (key.fs & AF_CONTROL)
            code |= Qt::CTRL;
        auto* shortcut = new QShortcut(QKeySequence(code), widget);
        shortcut->setContext(Qt::WindowShortcut);
        const USHORT command = key.cmd;
        QObject::connect(shortcut, &QShortcut::activated, widget, [hwnd, command] {
            pm::deliver(hwnd, WM_COMMAND, MPFROMSHORT(command), MPFROM2SHORT(CMDSRC_ACCELERATOR, 0));
        });
    }
    return TRUE;
}
