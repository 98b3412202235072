// Inner records of the window manager on Qt: windows, message queues and the
// widgets behind them. Only platform/pm/ and the GUI tests include this.
#pragma once

#include "platform/dos/kernel.h"
#include "platform/pmwin.h"

#include <QPointer>
#include <QWidget>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>

class QEventLoop;
class QPainter;
class QTimer;

namespace pm {

struct Window;

// A control's own behaviour: its default window procedure operates the Qt
// widget, so a subclass procedure sees every request before passing it on.
struct ControlBehaviour {
    virtual ~ControlBehaviour() = default;
    virtual void setText(const QString& text) = 0;
    virtual QString text() const = 0;
};

struct Window {
    HWND hwnd = 0;
    std::string className;
    PFNWP proc = nullptr;
    HWND parent = 0;   // HWND_DESKTOP or HWND_OBJECT for top-level windows
    HWND owner = 0;
    USHORT id = 0;
    ULONG style = 0;
    std::string text;
    QPointer<QWidget> widget;
    dos::ThreadRef thread;
    HWND client = 0;   // a frame's client window
    std::map<ULONG, QTimer*> timers;
    std::string font;                   // PP_FONTNAMESIZE
    std::optional<ULONG> foreground;    // PP_FOREGROUNDCOLOR
    std::unique_ptr<ControlBehaviour> control;

    // Dialogs
    bool isDialog = false;
    bool dismissed = false;
    ULONG dialogResult = DID_ERROR;
    // The dialog's fonts relative to the system's: below 1 when the dialog
    // is laid out smaller so that it fits on its screen.
    double fontScale = 1.0;

    // Painting: set only while the window handles WM_PAINT.
    QPainter* painter = nullptr;
};

struct MessageQueue {
    HMQ hmq = 0;
    dos::ThreadRef thread;
    std::deque<QMSG> posted;
    bool destroyed = false;
};

// A window's record, kept alive for as long as the caller holds it, so a
// window destroyed meanwhile (on another thread) is never used after it is
// freed. Null when no window has that handle.
using WindowRef = std::shared_ptr<Window>;
WindowRef findWindow(HWND hwnd);
HWND addWindow(std::unique_ptr<Window> window);

// Runs fn on the thread that owns the window and hands back its result; the
// caller waits. Directly when already on that thread; a default result when
// no window has that handle. This is how a call made on another thread
// reaches a window safely.
template <typename F> auto onWindowThread(HWND hwnd, F fn) -> decltype(fn())
{
    WindowRef window = findWindow(hwnd);
    if (!window)
        return decltype(fn())();
    auto result = std::make_shared<decltype(fn())>();
    dos::callOnThread(window->thread, [result, fn] { *result = fn(); });
    return *result;
}
void removeWindow(HWND hwnd);

// Calls the window's procedure on the calling thread.
MRESULT deliver(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// The calling thread's live queue, or nullptr.
std::shared_ptr<MessageQueue> currentQueue();

// The thread that made the first message queue: where windows live.
dos::ThreadRef uiThread();

// Dispatches the posted messages waiting for the calling thread; used by
// loops that are not WinGetMsg (modal dialogs, message boxes, menus).
void dispatchPostedMessages();

// Runs a nested loop until done() is true or a WM_QUIT waits at the front of
// the calling thread's queue (left there), dispatching posted messages and
// serving cross-thread sends. A caller whose window is still up then closes it.
void runModalLoop(const std::function<bool()>& done);

// Whether a WM_QUIT waits at the front of the calling thread's queue.
bool quitPending();
// Takes a WM_QUIT waiting at the front of the calling thread's queue.
bool takeQuitMessage();
// Puts WM_QUIT back for the loops outside this one.
void repostQuitMessage();

// Pixel geometry of a window's Qt widget relative to its PM parent.
int parentHeight(const Window& window);
QWidget* widgetOf(HWND hwnd);
HWND hwndOfWidget(const QWidget* widget);

// Top-level windows are kept inside the available area of their screen
// (panels and docks excluded): moved in as far as they fit, with the title
// bar's corner staying reachable when a window is larger than the area.
// Where the compositor places windows (Wayland) nothing is moved.
void keepInsideAvailableArea(QWidget* window);
bool compositorPlacesWindows();

// Puts a new child first in its parent's tab chain, where HWND_TOP puts it
// among its siblings.
void moveToFrontOfTabChain(QWidget* child);

// Dialog units to pixels, through the dialog font's average character width
// (x / 4) and height (y / 8): the system's dialog font, or the one a dialog
// was laid out with (smaller when it would not fit on its screen otherwise).
int dialogUnitsToPixelsX(int units);
int dialogUnitsToPixelsY(int units);
int dialogUnitsToPixelsX(HWND dialog, int units);
int dialogUnitsToPixelsY(HWND dialog, int units);
// The font scale of the dialog the window belongs to; 1 outside dialogs.
double fontScaleOf(const Window& window);

// Controls made from dialog templates and WinCreateWindow.
// ctlData: the class's control data, or null for its defaults.
bool createControl(Window& window, QWidget* parentWidget, const char* className, const void* ctlData);
PFNWP defaultProcOfClass(const std::string& className);

// A PM text with "~" before its mnemonic letter in Qt's form ("&" before
// the letter, a literal "&" doubled).
QString mnemonicText(const QString& text);

// Fonts and colours from presentation parameters.
void applyPresentationFont(Window& window, const std::string& fontNameSize);
void applyForeground(Window& window, ULONG rgb);
QFont fontFromPresParam(const std::string& fontNameSize, double scale = 1.0);
QFont dialogFont(double scale = 1.0);

// Contrast between two colours by their relative luminance (1 to 21).
double contrastRatio(const QColor& a, const QColor& b);
// The colour the widget's background is painted with: its own when it
// fills it, else that of the nearest ancestor that does, the window's last.
QColor paintedBackground(const QWidget& widget);

// The user's language: Qt's and Quaverly's translations for the system
// locale, loaded once the application object exists.
void loadTranslations();
// The program's text as the user reads it: its translation when one is
// loaded, else the text itself.
QString programText(const char* text);
QString programText(const std::string& text);

}  // namespace pm
