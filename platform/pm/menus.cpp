// Menus loaded from the program's menu templates and shown as popup menus.
// A menu is a window of class WC_MENU whose widget is a QMenu; its window
// procedure answers the item queries, and WinPopupMenu runs it in a modal
// loop and hands the chosen item to the owner as WM_COMMAND.
#include "platform/pm/pm_internal.h"
#include "platform/resource_table.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

namespace pm {

namespace {

constexpr const char* ITEM_ID = "pmItemId";
constexpr const char* ITEM_TEXT = "pmItemText";

QMenu* menuOf(HWND hwnd)
{
    return qobject_cast<QMenu*>(widgetOf(hwnd));
}

QString menuText(const char* text)
{
    return mnemonicText(programText(text ? text : ""));
}

QAction* actionWithId(QMenu* menu, USHORT id)
{
    for (QAction* action : menu->actions())
        if (action->property(ITEM_ID).toUInt() == id)
            return action;
    return nullptr;
}

MRESULT menuProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    QMenu* menu = menuOf(hwnd);
    if (!menu)
        return 0;
    const QList<QAction*> actions = menu->actions();
    switch (msg) {
    case MM_QUERYITEMCOUNT:
        return MRFROMSHORT(USHORT(actions.size()));
    case MM_ITEMIDFROMPOSITION: {
        const int position = SHORT(SHORT1FROMMP(mp1));
        if (position < 0 || position >= actions.size())
            return MRFROMSHORT(MIT_END);
        return MRFROMSHORT(USHORT(actions[position]->property(ITEM_ID).toUInt()));
    }
    case MM_QUERYITEMTEXT: {
        const int size = SHORT2FROMMP(mp1);
        char* buffer = PVOIDFROMMP<char>(mp2);
        QAction* action = actionWithId(menu, SHORT1FROMMP(mp1));
        if (size <= 0 || !buffer)
            return 0;
        const QByteArray text = action ? action->property(ITEM_TEXT).toByteArray() : QByteArray();
        const size_t n = std::min<size_t>(size_t(text.size()), size_t(size - 1));
        std::copy_n(text.constData(), n, buffer);
        buffer[n] = '\0';
        return MRFROMSHORT(USHORT(n));
    }
    case MM_SETITEMATTR: {
        // Only the check mark and the disabled state are kept; an item
        // that is ever checked is a checkable one from then on.
        QAction* action = actionWithId(menu, SHORT1FROMMP(mp1));
        const USHORT mask = SHORT1FROMMP(mp2);
        const USHORT attributes = SHORT2FROMMP(mp2);
        if (!action || action->isSeparator())
            return MRFROMSHORT(FALSE);
        if (mask & MIA_CHECKED) {
            action->setCheckable(true);
            action->setChecked(attributes & MIA_CHECKED);
        }
        if (mask & MIA_DISABLED)
            action->setEnabled(!(attributes & MIA_DISABLED));
        return MRFROMSHORT(TRUE);
    }
    case MM_QUERYITEMATTR: {
        QAction* action = actionWithId(menu, SHORT1FROMMP(mp1));
        if (!action)
            return 0;
        USHORT attributes = 0;
        if (action->isChecked())
            attributes |= MIA_CHECKED;
        if (!action->isEnabled())
            attributes |= MIA_DISABLED;
        return MRFROMSHORT(USHORT(attributes & SHORT1FROMMP(mp2)));
    }
    default:
        return 0;
    }
}

// Where the menu's top-left corner goes for a point in Qt's screen
// coordinates, moved so the whole menu stays on the screen when asked.
QPoint constrainedPosition(QPoint at, QSize size, ULONG options)
{
    QRect screen(0, 0, 1024, 768);
    QScreen* s = QGuiApplication::screenAt(at);
    if (!s)
        s = QGuiApplication::primaryScreen();
    if (s)
        screen = s->geometry();
    if (options & PU_HCONSTRAIN)
        at.setX(std::max(screen.left(), std::min(at.x(), screen.right() + 1 - size.width())));
    if (options & PU_VCONSTRAIN)
        at.setY(std::max(screen.top(), std::min(at.y(), screen.bottom() + 1 - size.height())));
    return at;
}

}  // namespace

}  // namespace pm

using namespace pm;

HWND WinLoadMenu(HWND owner, HMODULE, ULONG menuId)
{
    const MenuTemplate* tmpl = findMenuTemplate(menuId);
    if (!tmpl)
        return NULLHANDLE;
    auto rec = std::make_unique<Window>();
    rec->className = WC_MENU;
    rec->proc = menuProc;
    rec->parent = owner ? owner : HWND_OBJECT;
    rec->owner = owner == HWND_OBJECT ? NULLHANDLE : owner;
    rec->id = USHORT(menuId);
    HWND hwnd = addWindow(std::move(rec));

    auto* menu = new QMenu();
    for (const MenuItemTemplate& item : tmpl->items) {
        QAction* action;
        if (item.style & MIS_SEPARATOR) {
            action = menu->addSeparator();
        } else {
            action = menu->addAction(menuText(item.text));
            action->setProperty(ITEM_TEXT, QByteArray(item.text ? item.text : ""));
        }
        action->setProperty(ITEM_ID, uint(item.id));
        if ((item.attribute & MIA_DISABLED) && !(item.style & MIS_SEPARATOR))
            action->setEnabled(false);
        if ((item.attribute & MIA_CHECKED) && !(item.style & MIS_SEPARATOR)) {
            action->setCheckable(true);
            action->setChecked(true);
        }
    }
    findWindow(hwnd)->widget = menu;
    return hwnd;
}

BOOL WinPopupMenu(HWND, HWND owner, HWND hwndMenu, LONG x, LONG y, LONG, ULONG options)
{
    QMenu* menu = menuOf(hwndMenu);
    if (!menu || menu->isVisible())
        return FALSE;
    if (auto w = findWindow(hwndMenu))
        w->owner = owner;

    // PM's desktop point, y upward from the bottom, is Qt's with y downward.
    const int screenHeight = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    const QPoint at(x, screenHeight - 1 - y);

    auto chosen = std::make_shared<std::optional<USHORT>>();
    QList<QMetaObject::Connection> connections;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        const USHORT id = USHORT(action->property(ITEM_ID).toUInt());
        connections << QObject::connect(action, &QAction::triggered, menu, [chosen, id, menu] {
            *chosen = id;
            menu->hide();
        });
    }

    menu->popup(constrainedPosition(at, menu->sizeHint(), options));
    QPointer<QMenu> guard = menu;
    runModalLoop([guard] { return !guard || !guard->isVisible(); });
    if (guard)
        guard->hide();  // the program is ending (WM_QUIT): nothing chosen
    for (const auto& c : connections)
        QObject::disconnect(c);

    // The command arrives after the menu has gone, as a posted message.
    if (chosen->has_value() && owner)
        WinPostMsg(owner, WM_COMMAND, MPFROMSHORT(**chosen), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    return TRUE;
}
