// Modal dialogs built from the templates in the program's resources.
#include "platform/pm/accessibility.h"
#include "platform/pm/pm_internal.h"
#include "platform/pm/window_widget.h"
#include "platform/resource_table.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace pm {

namespace {
// The dialog font's character box, measured once.
const QFontMetrics& dialogFontMetrics()
{
    static const QFontMetrics metrics(dialogFont());
    return metrics;
}
}  // namespace

int dialogUnitsToPixelsX(int units)
{
    return units * dialogFontMetrics().averageCharWidth() / 4;
}

int dialogUnitsToPixelsY(int units)
{
    return units * dialogFontMetrics().height() / 8;
}

namespace {
Qt::WindowFlags dialogWindowFlags(ULONG frameFlags)
{
    Qt::WindowFlags flags = (frameFlags & FCF_TASKLIST) ? Qt::Window : Qt::Dialog;
    flags |= Qt::CustomizeWindowHint;
    if (frameFlags & FCF_TITLEBAR)
        flags |= Qt::WindowTitleHint;
    else
        flags |= Qt::FramelessWindowHint;
    if (frameFlags & FCF_SYSMENU)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (frameFlags & FCF_MINBUTTON)
        flags |= Qt::WindowMinimizeButtonHint;
    if (frameFlags & FCF_MAXBUTTON)
        flags |= Qt::WindowMaximizeButtonHint;
    return flags;
}

void createItems(HWND dialog, const DialogTemplate& tmpl)
{
    for (const DialogItemTemplate& item : tmpl.items) {
        // Items are created visible only with the dialog, in template order.
        HWND hwnd = WinCreateWindow(dialog, item.className, item.text, item.style & ~WS_VISIBLE,
                                    dialogUnitsToPixelsX(item.x), dialogUnitsToPixelsY(item.y),
                                    dialogUnitsToPixelsX(item.cx), dialogUnitsToPixelsY(item.cy),
                                    dialog, HWND_TOP, item.id, nullptr, nullptr);
        auto w = findWindow(hwnd);
        if (!w)
            continue;
        if (item.font)
            applyPresentationFont(*w, item.font);
        if (item.foreground)
            applyForeground(*w, *item.foreground);
        if (item.style & WS_VISIBLE)
            w->widget->show();
    }
}
}  // namespace

}  // namespace pm

using namespace pm;

ULONG WinDlgBox(HWND parent, HWND owner, PFNWP proc, HMODULE, ULONG templateId, void* createParams)
{
    const DialogTemplate* tmpl = findDialogTemplate(templateId);
    if (!tmpl)
        return DID_ERROR;

    auto rec = std::make_unique<Window>();
    rec->className = WC_FRAME;
    rec->proc = proc;
    rec->parent = parent ? parent : HWND_DESKTOP;
    rec->owner = owner;
    rec->id = tmpl->frameId;
    rec->style = tmpl->style;
    rec->text = tmpl->title;
    rec->isDialog = true;
    HWND dialog = addWindow(std::move(rec));

    // An owned dialog is transient for its owner's window and modal to it,
    // so the window manager keeps it above its owner.
    QWidget* ownerWindow = owner ? widgetOf(owner) : nullptr;
    if (ownerWindow)
        ownerWindow = ownerWindow->window();
    Qt::WindowFlags flags = dialogWindowFlags(tmpl->frameFlags);
    if (ownerWindow)
        flags = (flags & ~Qt::WindowType_Mask) | Qt::Dialog;
    auto* widget = new WindowWidget(dialog, ownerWindow, flags);
    if (ownerWindow)
        widget->setWindowModality(Qt::WindowModal);
    widget->setFont(dialogFont());
    widget->setWindowTitle(QString::fromLocal8Bit(tmpl->title));
    const int cx = dialogUnitsToPixelsX(tmpl->cx);
    const int cy = dialogUnitsToPixelsY(tmpl->cy);
    widget->setFixedSize(cx, cy);
    findWindow(dialog)->widget = widget;
    const int screenHeight = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    if (!compositorPlacesWindows())
        widget->move(dialogUnitsToPixelsX(tmpl->x), screenHeight - (dialogUnitsToPixelsY(tmpl->y) + cy));
    keepInsideAvailableArea(widget);

    createItems(dialog, *tmpl);

    // An owned dialog keeps its owner from taking input while it is open.
    // The owner's window is the dialog's parent, so the dialog itself is
    // enabled again explicitly.
    const bool ownerWasEnabled = owner && WinIsWindowEnabled(owner);
    if (ownerWasEnabled)
        WinEnableWindow(owner, FALSE);
    widget->setEnabled(true);

    const bool focusSet = deliver(dialog, WM_INITDLG, 0, MPFROMP(createParams)) != FALSE;
    labelControls(dialog);
    auto w = findWindow(dialog);
    if (w && !w->dismissed && (tmpl->style & WS_VISIBLE)) {
        widget->show();
        widget->raise();
        widget->activateWindow();
        // Without a focus set by the procedure, the first control in the tab
        // chain takes it.
        if (!focusSet && !widget->focusWidget())
            for (QWidget* w = widget->nextInFocusChain(); w && w != widget; w = w->nextInFocusChain())
                if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(widget)) {
                    w->setFocus(Qt::TabFocusReason);
                    break;
                }
    }
    // WM_QUIT (the session ending, a termination signal) goes to the dialog
    // as a message of its own; a dialog that does not end itself is ended,
    // and the quit goes on to the loops outside.
    bool quit = false;
    runModalLoop([dialog, &quit] {
        auto self = findWindow(dialog);
        if (!self || self->dismissed)
            return true;
        if (takeQuitMessage()) {
            quit = true;
            deliver(dialog, WM_QUIT, 0, 0);
            if (auto still = findWindow(dialog); still && !still->dismissed)
                WinDismissDlg(dialog, DID_CANCEL);
            return true;
        }
        return false;
    });
    if (quit && owner)
        repostQuitMessage();

    ULONG result = DID_ERROR;
    if (auto done = findWindow(dialog))
        result = done->dialogResult;
    if (ownerWasEnabled)
        WinEnableWindow(owner, TRUE);
    WinDestroyWindow(dialog);
    return result;
}

BOOL WinMapDlgPoints(HWND, POINTL* points, ULONG count, BOOL calcWindowCoords)
{
    if (!points)
        return FALSE;
    for (ULONG i = 0; i < count; ++i) {
        if (calcWindowCoords) {
            points[i] = POINTL{dialogUnitsToPixelsX(points[i].x), dialogUnitsToPixelsY(points[i].y)};
        } else {
            points[i] = POINTL{points[i].x * 4 / std::max(1, dialogUnitsToPixelsX(4)),
                               points[i].y * 8 / std::max(1, dialogUnitsToPixelsY(8))};
        }
    }
    return TRUE;
}

namespace {
BOOL dismissDlgHere(HWND dialog, ULONG result)
{
    auto w = findWindow(dialog);
    if (!w || !w->isDialog)
        return FALSE;
    w->dismissed = true;
    w->dialogResult = result;
    if (w->widget)
        w->widget->hide();
    // Rouse the dialog's loop if it is waiting for events.
    if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [] {}, Qt::QueuedConnection);
    return TRUE;
}
}  // namespace

BOOL WinDismissDlg(HWND dialog, ULONG result)
{
    return onWindowThread(dialog, [=] { return dismissDlgHere(dialog, result); });
}

MRESULT WinDefDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM)
{
    switch (msg) {
    case WM_CLOSE:
        // The frame's Close is the command DID_CANCEL, as on PM.
        WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_MENU, 0));
        return 0;
    case WM_COMMAND:
        WinDismissDlg(hwnd, SHORT1FROMMP(mp1));
        return 0;
    default:
        return 0;
    }
}

MRESULT WinSendDlgItemMsg(HWND dialog, ULONG id, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    return WinSendMsg(WinWindowFromID(dialog, id), msg, mp1, mp2);
}

BOOL WinSetDlgItemText(HWND dialog, ULONG id, const char* text)
{
    return WinSetWindowText(WinWindowFromID(dialog, id), text);
}

ULONG WinQueryDlgItemText(HWND dialog, ULONG id, LONG bufferSize, char* buffer)
{
    return ULONG(WinQueryWindowText(WinWindowFromID(dialog, id), bufferSize, buffer));
}
