// Modal dialogs built from the templates in the program's resources.
#include "platform/pm/accessibility.h"
#include "platform/pm/pm_internal.h"
#include "platform/pm/window_widget.h"
#include "platform/resource_table.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QApplication>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <map>

namespace pm {

namespace {
// The dialog font's character box at a scale, measured once per scale.
const QFontMetrics& dialogFontMetrics(double scale = 1.0)
{
    static std::map<double, QFontMetrics> measured;
    auto it = measured.find(scale);
    if (it == measured.end())
        it = measured.emplace(scale, QFontMetrics(dialogFont(scale))).first;
    return it->second;
}

double dialogScale(HWND dialog)
{
    const WindowRef w = findWindow(dialog);
    return w ? w->fontScale : 1.0;
}

int unitsToPixelsX(double scale, int units)
{
    return units * dialogFontMetrics(scale).averageCharWidth() / 4;
}

int unitsToPixelsY(double scale, int units)
{
    return units * dialogFontMetrics(scale).height() / 8;
}
}  // namespace

int dialogUnitsToPixelsX(int units)
{
    return unitsToPixelsX(1.0, units);
}

int dialogUnitsToPixelsY(int units)
{
    return unitsToPixelsY(1.0, units);
}

int dialogUnitsToPixelsX(HWND dialog, int units)
{
    return unitsToPixelsX(dialogScale(dialog), units);
}

int dialogUnitsToPixelsY(HWND dialog, int units)
{
    return unitsToPixelsY(dialogScale(dialog), units);
}

double fontScaleOf(const Window& window)
{
    if (window.isDialog)
        return window.fontScale;
    for (HWND up = window.parent; up && up != HWND_DESKTOP && up != HWND_OBJECT;) {
        const WindowRef w = findWindow(up);
        if (!w)
            break;
        if (w->isDialog)
            return w->fontScale;
        up = w->parent;
    }
    return 1.0;
}

namespace {
// The most a font's line (ascent and descent) takes, in multiples of the
// font's size; real text faces take 1.1 to 1.5.
constexpr int TALLEST_LINE_PER_SIZE = 4;

// The room a window manager's frame takes around a dialog: a title bar of
// the style's height, or of the title font's with some space, whichever is
// taller, and a thin border. Window managers draw their own titles at their
// own sizes, so this is an estimate on the generous side. With `exact`
// false the title font's line is taken at its largest possible height
// instead of measured: measuring loads the font (a search through the
// font configuration's fallbacks, milliseconds at start-up), which only a
// dialog that comes near the screen's size needs.
QSize frameAllowance(const QWidget& window, bool exact)
{
    const int border = 4;
    const int styleTitle = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
    const QFont titleFont = QApplication::font();
    int line = 0;
    if (exact) {
        line = QFontMetrics(titleFont).height();
    } else {
        const double pixels = titleFont.pixelSize() > 0
                                  ? titleFont.pixelSize()
                                  : titleFont.pointSizeF() * window.logicalDpiY() / 72.0;
        line = int(std::ceil(pixels * TALLEST_LINE_PER_SIZE)) + 1;
    }
    const int fontTitle = line * 3 / 2 + 4;
    return QSize(2 * border, std::max(styleTitle, fontTitle) + 2 * border);
}

// The scale of the dialog font at which the template's frame, with the
// window manager's frame around it, fits in the screen's available area:
// 1 when it fits as it is, else the largest step down that does.
double fittingScale(const DialogTemplate& tmpl, const QWidget& window)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 1.0;
    const QSize area = screen->availableGeometry().size();
    const auto fits = [&](double scale, const QSize& room) {
        return unitsToPixelsX(scale, tmpl.cx) <= room.width() && unitsToPixelsY(scale, tmpl.cy) <= room.height();
    };
    // What fits beside the largest title the font could need fits beside
    // the one it needs.
    if (fits(1.0, area - frameAllowance(window, false)))
        return 1.0;
    const QSize room = area - frameAllowance(window, true);
    constexpr double SMALLEST = 0.3;
    constexpr double STEP = 0.025;
    double scale = 1.0;
    while (scale > SMALLEST && !fits(scale, room))
        scale = std::round((scale - STEP) * 1000) / 1000;
    return scale;
}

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
                                    dialogUnitsToPixelsX(dialog, item.x), dialogUnitsToPixelsY(dialog, item.y),
                                    dialogUnitsToPixelsX(dialog, item.cx), dialogUnitsToPixelsY(dialog, item.cy),
                                    dialog, HWND_TOP, item.id, const_cast<void*>(item.ctlData), nullptr);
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
    // A dialog too large for the screen at the system's font is laid out
    // with a smaller one, every dialog unit and item font scaled alike.
    const double scale = fittingScale(*tmpl, *widget);
    findWindow(dialog)->fontScale = scale;
    widget->setFont(dialogFont(scale));
    widget->setWindowTitle(programText(tmpl->title));
    const int cx = dialogUnitsToPixelsX(dialog, tmpl->cx);
    const int cy = dialogUnitsToPixelsY(dialog, tmpl->cy);
    widget->setFixedSize(cx, cy);
    findWindow(dialog)->widget = widget;
    const int screenHeight = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    if (!compositorPlacesWindows())
        widget->move(dialogUnitsToPixelsX(dialog, tmpl->x),
                     screenHeight - (dialogUnitsToPixelsY(dialog, tmpl->y) + cy));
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

BOOL WinMapDlgPoints(HWND dialog, POINTL* points, ULONG count, BOOL calcWindowCoords)
{
    if (!points)
        return FALSE;
    for (ULONG i = 0; i < count; ++i) {
        if (calcWindowCoords) {
            points[i] = POINTL{dialogUnitsToPixelsX(dialog, points[i].x),
                               dialogUnitsToPixelsY(dialog, points[i].y)};
        } else {
            points[i] = POINTL{points[i].x * 4 / std::max(1, dialogUnitsToPixelsX(dialog, 4)),
                               points[i].y * 8 / std::max(1, dialogUnitsToPixelsY(dialog, 8))};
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
