// Window records, classes, creation and destruction, the default window
// procedure, subclassing, position, text and enabled state.
#include "platform/pm/pm_internal.h"
#include "platform/pm/window_widget.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include <optional>

#include <mutex>

namespace pm {

namespace {
// Held only while the table or the class map is read or changed; a record found through it is used
// after the lock is released, so the lock does not guard the record's fields.
std::recursive_mutex g_windowLock;  // guards the table, not the records
std::map<HWND, WindowRef> g_windows;
// Each new window takes the next number and numbers are never reused, so handles start above the
// special handles 1 to 4, and 0 stays free to mean "no window".
HWND g_nextHwnd = 0x100;  // below are the special handles

// The style is stored with the procedure, but only the procedure is read in this file.
struct WindowClass {
    PFNWP proc;
    ULONG style;
};
// Keyed by class name, so registering a name again replaces its procedure for windows created
// afterwards.
std::map<std::string, WindowClass> g_classes;  // g_windowLock

// The procedure registered for the class, else the given default.
PFNWP procOfClass(const std::string& className, PFNWP fallback)
{
    // WinCreateStdWindow passes WinDefWindowProc as the default, WinCreateWindow the class's own
    // control procedure, so a registered class overrides either.
    std::lock_guard lock(g_windowLock);
    auto it = g_classes.find(className);
    return it != g_classes.end() ? it->second.proc : fallback;
}

QRect screenGeometry()
{
    // Without a primary screen, 1024 by 768 at the origin stands in for it, so the flips of y
    // below still have a height.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        return screen->geometry();
    return QRect(0, 0, 1024, 768);
}

// Height of the space a window's PM coordinates are measured in.
int spaceHeight(const Window& w)
{
    // A top-level window is measured on the screen, a child in its parent widget; a parent with no
    // widget gives 0. For example, parent height 300 and a child at PM y 10 with height 50 put the
    // child at Qt y 300 - (10 + 50) = 240.
    if (w.parent == HWND_DESKTOP || w.parent == HWND_OBJECT || w.parent == 0)
        return screenGeometry().height();
    if (QWidget* p = widgetOf(w.parent))
        return p->height();
    return 0;
}
}  // namespace

WindowRef findWindow(HWND hwnd)
{
    std::lock_guard lock(g_windowLock);
    auto it = g_windows.find(hwnd);
    return it == g_windows.end() ? nullptr : it->second;
}

HWND addWindow(std::unique_ptr<Window> window)
{
    std::lock_guard lock(g_windowLock);
    HWND h = g_nextHwnd++;
    window->hwnd = h;
    if (!window->thread)
        window->thread = dos::currentThread();
    g_windows[h] = std::move(window);
    return h;
}

// The record is taken out of the table under the lock and its timers are stopped after the lock is
// released. Stopping first means no further WM_TIMER; deleteLater leaves the deletion itself to
// the event loop.
void removeWindow(HWND hwnd)
{
    WindowRef gone;
    {
        std::lock_guard lock(g_windowLock);
        auto it = g_windows.find(hwnd);
        if (it == g_windows.end())
            return;
        gone = std::move(it->second);
        g_windows.erase(it);
    }
    for (auto& [id, timer] : gone->timers) {
        timer->stop();
        timer->deleteLater();
    }
}

// Calls the procedure directly on the calling thread, with no queue, so a procedure installed by
// WinSubclassWindow gets every message. An unknown handle, or a record with no procedure, answers
// 0.
MRESULT deliver(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    auto w = findWindow(hwnd);
    if (!w || !w->proc)
        return 0;
    return w->proc(hwnd, msg, mp1, mp2);
}

int parentHeight(const Window& window)
{
    return spaceHeight(window);
}

QWidget* widgetOf(HWND hwnd)
{
    auto w = findWindow(hwnd);
    return w ? w->widget.data() : nullptr;
}

// A linear scan of every window; 0 when the widget belongs to none.
HWND hwndOfWidget(const QWidget* widget)
{
    std::lock_guard lock(g_windowLock);
    for (auto& [h, w] : g_windows)
        if (w->widget == widget)
            return h;
    return 0;
}

bool compositorPlacesWindows()
{
    // Under Wayland the compositor chooses where top-level windows go, so the moves below are
    // skipped there.
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void keepInsideAvailableArea(QWidget* window)
{
    if (!window || !window->isWindow() || compositorPlacesWindows())
        return;
    QScreen* screen = QGuiApplication::screenAt(window->geometry().center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Clamps the outer corner into the available area. With an area 1920 wide starting at 0, an
    // outer width of 800 and corner x 1500, x becomes min(1500, 1920 - 800) = 1120. A window wider
    // than the area ends up at the area's left edge, since max is taken last.
    const QRect area = screen->availableGeometry();
    // move() places the frame's corner, shown or not. The frame's size is
    // known once the window manager has framed the window; before that, the
    // title bar as the style draws it and a thin border are allowed for.
    QSize outer = window->frameGeometry().size();
    // The frame's size still equals the window's own size while the window manager has not yet
    // framed it.
    if (outer == window->size() && !(window->windowFlags() & Qt::FramelessWindowHint)) {
        const int border = 4;
        const int title = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
        outer += QSize(2 * border, title + 2 * border);
    }
    const QPoint corner = window->pos();
    const int x = std::max(area.left(), std::min(corner.x(), area.right() + 1 - outer.width()));
    const int y = std::max(area.top(), std::min(corner.y(), area.bottom() + 1 - outer.height()));
    if (QPoint(x, y) != corner)
        window->move(x, y);
}

void moveToFrontOfTabChain(QWidget* child)
{
    QWidget* parent = child ? child->parentWidget() : nullptr;
    if (!parent)
        return;
    // Collects the parent's direct children in their present focus order, with the child placed
    // first; chaining each to the next with setTabOrder then makes the child first in the tab
    // order among its siblings.
    std::vector<QWidget*> chain{child};
    for (QWidget* w = parent->nextInFocusChain(); w && w != parent; w = w->nextInFocusChain())
        if (w != child && parent->isAncestorOf(w) && w->parentWidget() == parent)
            chain.push_back(w);
    for (size_t i = 0; i + 1 < chain.size(); ++i)
        QWidget::setTabOrder(chain[i], chain[i + 1]);
}

}  // namespace pm

using namespace pm;

BOOL WinRegisterClass(HAB, const char* className, PFNWP proc, ULONG style, ULONG)
{
    std::lock_guard lock(g_windowLock);
    // The window-words count is ignored and the call always succeeds.
    g_classes[className] = WindowClass{proc, style};
    return TRUE;
}

HWND WinCreateStdWindow(HWND parent, ULONG frameStyle, ULONG* createFlags, const char* clientClass,
                        const char* title, ULONG, HMODULE, ULONG, HWND* client)
{
    // The frame gets WinDefWindowProc, so a frame without a client posts WM_QUIT when closed,
    // since closeEvent sends its WM_CLOSE to the frame itself.
    const ULONG flags = createFlags ? *createFlags : 0;
    auto frame = std::make_unique<Window>();
    frame->className = WC_FRAME;
    frame->proc = WinDefWindowProc;
    frame->parent = parent ? parent : HWND_DESKTOP;
    frame->style = frameStyle;
    frame->text = title ? title : "";
    HWND hwndFrame = addWindow(std::move(frame));

    Qt::WindowFlags qtFlags = Qt::Window;
    if (!(flags & FCF_TITLEBAR))
        qtFlags |= Qt::FramelessWindowHint;
    if (!(flags & FCF_TASKLIST))
        qtFlags |= Qt::Tool;  // kept out of the task list
    // The frame is a top-level widget whatever parent handle was given; the handle is only
    // recorded in the record.
    auto* frameWidget = new WindowWidget(hwndFrame, nullptr, qtFlags);
    // The widget must outlive a Close; it is deleted only by destroyWindowHere.
    frameWidget->setAttribute(Qt::WA_DeleteOnClose, false);
    // The title is looked up as one of the program's texts, unlike texts set later through
    // WinSetWindowText.
    frameWidget->setWindowTitle(programText(title ? title : ""));
    if (flags & FCF_BORDER)
        frameWidget->setFrameBorder(WinQuerySysValue(HWND_DESKTOP, SV_CXBORDER));
    findWindow(hwndFrame)->widget = frameWidget;

    HWND hwndClient = 0;
    if (clientClass && *clientClass) {
        auto rec = std::make_unique<Window>();
        rec->className = clientClass;
        rec->proc = procOfClass(clientClass, WinDefWindowProc);
        rec->parent = hwndFrame;
        rec->owner = hwndFrame;
        rec->id = 0x8008;  // FID_CLIENT
        rec->style = WS_VISIBLE;
        hwndClient = addWindow(std::move(rec));
        auto* clientWidget = new WindowWidget(hwndClient, frameWidget);
        findWindow(hwndClient)->widget = clientWidget;
        findWindow(hwndFrame)->client = hwndClient;
        // WM_CREATE reaches the client once its widget exists and the frame knows it as its
        // client, but before the frame is placed or shown.
        deliver(hwndClient, WM_CREATE, 0, 0);
    }
    if (client)
        *client = hwndClient;

    if (flags & FCF_SHELLPOSITION) {
        QRect screen = screenGeometry();
        // The frame takes the middle of the screen: on 1920 by 1080 it stands at (480, 270) with
        // size 960 by 540.
        frameWidget->setGeometry(screen.x() + screen.width() / 4, screen.y() + screen.height() / 4,
                                 screen.width() / 2, screen.height() / 2);
        keepInsideAvailableArea(frameWidget);
    }
    if (frameStyle & WS_VISIBLE)
        frameWidget->show();
    return hwndFrame;
}

HWND WinCreateWindow(HWND parent, const char* className, const char* text, ULONG style, LONG x,
                     LONG y, LONG cx, LONG cy, HWND owner, HWND insertBehind, ULONG id, void* ctlData,
                     void*)
{
    QWidget* parentWidget = widgetOf(parent);
    auto rec = std::make_unique<Window>();
    rec->className = className;
    rec->parent = parent;
    rec->owner = owner;
    rec->id = USHORT(id);
    rec->style = style;
    rec->text = text ? text : "";
    rec->proc = procOfClass(className, defaultProcOfClass(className));
    HWND hwnd = addWindow(std::move(rec));
    auto w = findWindow(hwnd);
    // createControl may build the widget for a standard control; otherwise a plain WindowWidget,
    // top-level when the parent has no widget.
    if (!createControl(*w, parentWidget, className, ctlData)) {
        auto* widget = new WindowWidget(hwnd, parentWidget, parentWidget ? Qt::Widget : Qt::Window);
        w->widget = widget;
    }
    w->widget->setEnabled(!(style & WS_DISABLED));
    const int h = parentHeight(*w);
    // PM y counts from the parent's bottom edge to the window's lower-left corner, so the Qt top
    // is the parent height minus (y + cy).
    w->widget->setGeometry(x, h - (y + cy), cx, cy);
    if (insertBehind == HWND_TOP) {
        w->widget->raise();
        moveToFrontOfTabChain(w->widget);
    }
    else if (insertBehind == HWND_BOTTOM)
        w->widget->lower();
    // WM_CREATE comes after geometry and stacking order are set and before the window is shown, so
    // the procedure can still change both.
    deliver(hwnd, WM_CREATE, 0, 0);
    if (style & WS_VISIBLE)
        w->widget->show();
    return hwnd;
}

namespace {
BOOL destroyWindowHere(HWND hwnd)
{
    auto w = findWindow(hwnd);
    if (!w)
        return FALSE;
    // The window hears WM_DESTROY before any child, while its children and its widget still exist.
    deliver(hwnd, WM_DESTROY, 0, 0);
    // Children first leave the table, then the widget tree goes at once.
    std::vector<HWND> children;
    {
        std::lock_guard lock(g_windowLock);
        for (auto& [h, c] : g_windows)
            if (c->parent == hwnd)
                children.push_back(h);
    }
    // Children are destroyed after the lock is released, since each destruction delivers messages
    // that may call back into the table.
    for (HWND child : children)
        WinDestroyWindow(child);
    // Kept before removeWindow drops the record; QPointer turns null if the widget has already
    // gone. Deleting it later also takes its child widgets.
    QPointer<QWidget> widget = w->widget;
    removeWindow(hwnd);
    if (widget) {
        widget->hide();
        widget->deleteLater();
    }
    return TRUE;
}
}  // namespace

BOOL WinDestroyWindow(HWND hwnd)
{
    return onWindowThread(hwnd, [=] { return destroyWindowHere(hwnd); });
}

void pmFreeDestroyedWindows()
{
    // The widgets' deferred deletes, asked for by name: taken at the loop
    // level they were posted at, which a plain message loop never leaves.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM, MPARAM)
{
    switch (msg) {
    case WM_CLOSE:
        // WM_CLOSE posts WM_QUIT, which makes WinGetMsg return false and so ends a plain message
        // loop; every other message answers 0.
        WinPostMsg(hwnd, WM_QUIT, 0, 0);
        return 0;
    default:
        return 0;
    }
}

PFNWP WinSubclassWindow(HWND hwnd, PFNWP proc)
{
    auto w = findWindow(hwnd);
    // An unknown handle gives nullptr and installs nothing.
    if (!w)
        return nullptr;
    PFNWP previous = w->proc;
    w->proc = proc;
    return previous;
}

BOOL WinIsWindow(HAB, HWND hwnd)
{
    return findWindow(hwnd) ? TRUE : FALSE;
}

HWND WinWindowFromID(HWND parent, ULONG id)
{
    std::lock_guard lock(g_windowLock);
    // The map is ordered by handle, so among children sharing an id the earliest created is found;
    // 0 when none matches.
    for (auto& [h, w] : g_windows)
        if (w->parent == parent && w->id == id)
            return h;
    return 0;
}

BOOL WinSetWindowText(HWND hwnd, const char* text)
{
    // The text is copied before the call is carried to the window's thread, so the caller's buffer
    // is not read there.
    std::string copy = text ? text : "";
    return onWindowThread(hwnd, [hwnd, copy]() -> BOOL {
        auto w = findWindow(hwnd);
        if (!w)
            return FALSE;
        // Stored for every window, and also shown by a control or as a window title.
        w->text = copy;
        // Shown as it stands: a text set at run time may be a name (a file's,
        // a song's), which must never be taken for one of the program's
        // texts; the program looks its own texts up before it sets them.
        const QString qtext = QString::fromLocal8Bit(copy.c_str());
        if (w->control)
            w->control->setText(qtext);
        else if (w->widget)
            w->widget->setWindowTitle(qtext);
        return TRUE;
    });
}

LONG WinQueryWindowText(HWND hwnd, LONG bufferSize, char* buffer)
{
    std::string text = onWindowThread(hwnd, [hwnd]() -> std::string {
        auto w = findWindow(hwnd);
        if (!w)
            return {};
        // A control answers its live text, which the user may have edited; any other window
        // answers the stored text.
        if (w->control)
            return w->control->text().toLocal8Bit().toStdString();
        return w->text;
    });
    // For example, bufferSize 5 and the text "Hello world" give "Hell" and a terminator, returning
    // 4; a buffer size of 0 or less, or a null buffer, writes nothing and returns 0.
    if (bufferSize <= 0 || !buffer)
        return 0;
    size_t n = std::min<size_t>(text.size(), size_t(bufferSize - 1));
    text.copy(buffer, n);
    buffer[n] = '\0';
    return LONG(n);
}

// Runs fn(widget) on the window's thread; FALSE when the window has none.
template <typename F> BOOL withWidget(HWND hwnd, F fn)
{
    // A window without a widget answers FALSE without calling fn; otherwise fn's bool becomes TRUE
    // or FALSE.
    return onWindowThread(hwnd, [hwnd, fn]() -> BOOL {
        QWidget* widget = widgetOf(hwnd);
        return widget && fn(widget) ? TRUE : FALSE;
    });
}

BOOL WinEnableWindow(HWND hwnd, BOOL enable)
{
    return withWidget(hwnd, [enable](QWidget* w) { w->setEnabled(enable != FALSE); return true; });
}

BOOL WinIsWindowEnabled(HWND hwnd)
{
    return withWidget(hwnd, [](QWidget* w) { return w->isEnabled(); });
}

BOOL WinIsWindowVisible(HWND hwnd)
{
    return withWidget(hwnd, [](QWidget* w) { return w->isVisible(); });
}

BOOL WinSetFocus(HWND, HWND hwnd)
{
    // A window not shown yet gets the focus when its top-level window does.
    return withWidget(hwnd, [](QWidget* w) {
        w->setFocus(Qt::OtherFocusReason);
        return true;
    });
}

namespace {
// Where the window stands in its parent's Qt coordinates: a top-level window
// by its frame's corner (as it is moved), a child by its own geometry.
QRect placement(const QWidget& widget)
{
    // A top-level window is moved by its frame's corner, so it is reported from that corner, with
    // the size of its inside.
    if (widget.isWindow())
        return QRect(widget.frameGeometry().topLeft(), widget.size());
    return widget.geometry();
}
}  // namespace

namespace {
BOOL setWindowPosHere(HWND hwnd, HWND insertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG flags)
{
    auto w = findWindow(hwnd);
    if (!w || !w->widget)
        return FALSE;
    QWidget* widget = w->widget;
    const QRect g = placement(*widget);
    const int space = parentHeight(*w);
    int width = (flags & SWP_SIZE) ? cx : g.width();
    int height = (flags & SWP_SIZE) ? cy : g.height();
    // Keep the lower-left corner where PM puts it.
    int pmX = (flags & SWP_MOVE) ? x : g.x();
    // Unless moved, the lower-left corner stays. With space 600 and a widget at Qt y 100 and
    // height 50, pmY is 450; a resize to height 80 then puts Qt y at 600 - (450 + 80) = 70, so the
    // window grows upward.
    int pmY = (flags & SWP_MOVE) ? y : space - (g.y() + g.height());
    if (flags & (SWP_SIZE | SWP_MOVE)) {
        widget->resize(width, height);
        if (!widget->isWindow() || !compositorPlacesWindows())
            widget->move(pmX, space - (pmY + height));
        if (widget->isWindow())
            keepInsideAvailableArea(widget);
    }
    // Only HWND_TOP is honoured; any other insertBehind leaves the stacking order as it is.
    if ((flags & SWP_ZORDER) && insertBehind == HWND_TOP)
        widget->raise();
    if (flags & SWP_RESTORE)
        widget->setWindowState(widget->windowState() & ~Qt::WindowMinimized);
    if (flags & SWP_SHOW)
        widget->show();
    // Hide comes after show, so with both flags set the window ends up hidden.
    if (flags & SWP_HIDE)
        widget->hide();
    if (flags & SWP_ACTIVATE) {
        widget->raise();
        widget->activateWindow();
    }
    return TRUE;
}
}  // namespace

BOOL WinSetWindowPos(HWND hwnd, HWND insertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG flags)
{
    return onWindowThread(hwnd, [=] { return setWindowPosHere(hwnd, insertBehind, x, y, cx, cy, flags); });
}

namespace {
BOOL queryWindowPosHere(HWND hwnd, SWP* swp)
{
    auto w = findWindow(hwnd);
    if (!w || !w->widget || !swp)
        return FALSE;
    const QRect g = placement(*w->widget);
    const int space = parentHeight(*w);
    // No flags and no neighbour in the stacking order are reported.
    swp->fl = 0;
    swp->x = g.x();
    swp->y = space - (g.y() + g.height());
    swp->cx = g.width();
    swp->cy = g.height();
    swp->hwndInsertBehind = 0;
    swp->hwnd = hwnd;
    return TRUE;
}
}  // namespace

BOOL WinQueryWindowPos(HWND hwnd, SWP* swp)
{
    return onWindowThread(hwnd, [=] { return queryWindowPosHere(hwnd, swp); });
}

LONG WinQuerySysValue(HWND, LONG index)
{
    switch (index) {
    case SV_CXSCREEN: return screenGeometry().width();
    case SV_CYSCREEN: return screenGeometry().height();
    case SV_CXBORDER:
    // Borders are one pixel, which also sets the frame border of an FCF_BORDER frame; an unknown
    // index answers 0.
    case SV_CYBORDER: return 1;
    default: return 0;
    }
}

BOOL WinQueryPointerPos(HWND, POINTL* point)
{
    if (!point)
        return FALSE;
    QPoint p = QCursor::pos();
    QRect screen = screenGeometry();
    point->x = p.x();
    // y is flipped against the primary screen's height.
    point->y = screen.height() - 1 - p.y();
    return TRUE;
}

BOOL WinMapWindowPoints(HWND from, HWND to, POINTL* points, LONG count)
{
    // Through the screen: each side's PM y counts up from its bottom edge.
    auto toScreen = [](HWND hwnd, POINTL p) -> std::optional<QPoint> {
        if (hwnd == HWND_DESKTOP)
            return QPoint(p.x, screenGeometry().height() - 1 - p.y);
        QWidget* w = widgetOf(hwnd);
        if (!w)
            return std::nullopt;
        return w->mapToGlobal(QPoint(p.x, w->height() - 1 - p.y));
    };
    auto fromScreen = [](HWND hwnd, QPoint q) -> std::optional<POINTL> {
        if (hwnd == HWND_DESKTOP)
            return POINTL{q.x(), screenGeometry().height() - 1 - q.y()};
        QWidget* w = widgetOf(hwnd);
        if (!w)
            return std::nullopt;
        const QPoint local = w->mapFromGlobal(q);
        return POINTL{local.x(), w->height() - 1 - local.y()};
    };
    // Each point is carried through global screen coordinates. For example, from a window 200 high
    // whose top-left corner is at global (100, 50), PM (10, 0) is local (10, 199) and global (110,
    // 249); on a 1080-high desktop that is (110, 830).
    if (!points || count < 0)
        return FALSE;
    for (LONG i = 0; i < count; ++i) {
        const auto screen = toScreen(from, points[i]);
        const auto mapped = screen ? fromScreen(to, *screen) : std::nullopt;
        // Stops at the first point that cannot be mapped, leaving the points before it already
        // changed; a count of 0 answers TRUE.
        if (!mapped)
            return FALSE;
        points[i] = *mapped;
    }
    return TRUE;
}

namespace {
ULONG startTimerHere(HWND hwnd, ULONG id, ULONG milliseconds)
{
    auto w = findWindow(hwnd);
    if (!w)
        return 0;
    // One timer per id, kept in the record and reused by later starts; removeWindow stops and
    // deletes them.
    QTimer*& timer = w->timers[id];
    if (!timer) {
        timer = new QTimer();
        timer->setTimerType(Qt::PreciseTimer);  // never before its period
        QObject::connect(timer, &QTimer::timeout, [hwnd, id] {
            // Goes through deliver, so a tick for a window already removed is answered 0.
            deliver(hwnd, WM_TIMER, MPFROMSHORT(USHORT(id)), 0);
        });
    }
    timer->start(int(milliseconds));  // a running timer starts its full period again
    // Returns the id, and 0 for an unknown window.
    return id;
}
}  // namespace

ULONG WinStartTimer(HAB, HWND hwnd, ULONG id, ULONG milliseconds)
{
    return onWindowThread(hwnd, [=] { return startTimerHere(hwnd, id, milliseconds); });
}

BOOL WinStopTimer(HAB, HWND hwnd, ULONG id)
{
    return onWindowThread(hwnd, [=]() -> BOOL {
        auto w = findWindow(hwnd);
        if (!w)
            return FALSE;
        const auto timer = w->timers.find(id);
        // The timer stays in the record after it is stopped, so a later start reuses it; FALSE
        // when the id was never started or is already stopped.
        if (timer == w->timers.end() || !timer->second->isActive())
            return FALSE;
        timer->second->stop();
        return TRUE;
    });
}

