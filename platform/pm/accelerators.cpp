// Accelerator tables: a frame's keys that are commands, on Qt shortcuts of
// the frame's window. Qt lets a focused text field take the keys it edits
// with before a shortcut sees them, so an arrow key in a field moves its
// cursor rather than running the command.
#include "platform/pm/pm_internal.h"
#include "platform/resource_table.h"

#include <QKeySequence>
#include <QShortcut>

#include <map>

namespace pm {

namespace {

// Main thread: the tables loaded, by handle.
std::map<HACCEL, std::vector<ACCEL>> g_tables;
HACCEL g_nextTable = 1;

constexpr const char* ACCEL_PROPERTY = "pmAccelerator";

int qtKeyOf(const ACCEL& a)
{
    if (!(a.fs & AF_VIRTUALKEY))
        return QChar(a.key).toUpper().unicode();
    switch (a.key) {
    case VK_LEFT: return Qt::Key_Left;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_UP: return Qt::Key_Up;
    case VK_DOWN: return Qt::Key_Down;
    case VK_DELETE: return Qt::Key_Delete;
    default: return 0;
    }
}

QKeySequence sequenceOf(const ACCEL& a)
{
    const int key = qtKeyOf(a);
    if (key == 0)
        return {};
    QKeyCombination combination = QKeyCombination::fromCombined(key);
    Qt::KeyboardModifiers modifiers;
    if (a.fs & AF_SHIFT)
        modifiers |= Qt::ShiftModifier;
    if (a.fs & AF_CONTROL)
        modifiers |= Qt::ControlModifier;
    if (a.fs & AF_ALT)
        modifiers |= Qt::AltModifier;
    return QKeySequence(QKeyCombination(modifiers, combination.key()));
}

}  // namespace

}  // namespace pm

using namespace pm;

HACCEL WinLoadAccelTable(HAB, HMODULE, ULONG tableId)
{
    const AccelTableTemplate* tmpl = findAccelTableTemplate(tableId);
    if (!tmpl)
        return 0;
    const HACCEL handle = g_nextTable++;
    g_tables[handle] = tmpl->keys;
    return handle;
}

BOOL WinSetAccelTable(HAB, HACCEL table, HWND frame)
{
    QWidget* window = widgetOf(frame);
    if (!window)
        return FALSE;
    for (QShortcut* old : window->findChildren<QShortcut*>(Qt::FindDirectChildrenOnly))
        if (old->property(ACCEL_PROPERTY).toBool())
            delete old;
    if (table == 0)
        return TRUE;
    const auto found = g_tables.find(table);
    if (found == g_tables.end())
        return FALSE;
    for (const ACCEL& a : found->second) {
        const QKeySequence keys = sequenceOf(a);
        if (keys.isEmpty())
            continue;
        auto* shortcut = new QShortcut(keys, window);
        shortcut->setContext(Qt::WindowShortcut);
        shortcut->setProperty(ACCEL_PROPERTY, true);
        const USHORT cmd = a.cmd;
        QObject::connect(shortcut, &QShortcut::activated, [frame, cmd] {
            deliver(frame, WM_COMMAND, MPFROMSHORT(cmd), MPFROM2SHORT(CMDSRC_ACCELERATOR, 0));
        });
    }
    return TRUE;
}
