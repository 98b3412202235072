#include "platform/pm/window_widget.h"

#include "platform/pm/pm_internal.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace pm {

WindowWidget::WindowWidget(HWND hwnd, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), hwnd_(hwnd)
{
    setMouseTracking(true);
}

MPARAM WindowWidget::pointerParam(const QPointF& pos) const
{
    // PM counts y upward from the window's bottom edge.
    const int x = int(pos.x());
    const int y = height() - 1 - int(pos.y());
    return MPFROM2SHORT(USHORT(SHORT(x)), USHORT(SHORT(y)));
}

void WindowWidget::paintEvent(QPaintEvent*)
{
    auto w = findWindow(hwnd_);
    if (!w)
        return;
    QPainter painter(this);
    if (border_ > 0) {
        painter.setPen(QPen(palette().color(QPalette::WindowText), border_));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    w->painter = &painter;
    deliver(hwnd_, WM_PAINT, 0, 0);
    if (auto again = findWindow(hwnd_))
        again->painter = nullptr;
}

void WindowWidget::mouseMoveEvent(QMouseEvent* event)
{
    deliver(hwnd_, WM_MOUSEMOVE, pointerParam(event->position()), 0);
}

void WindowWidget::mousePressEvent(QMouseEvent* event)
{
    ULONG msg = event->button() == Qt::RightButton ? WM_BUTTON2DOWN : WM_BUTTON1DOWN;
    deliver(hwnd_, msg, pointerParam(event->position()), 0);
}

void WindowWidget::mouseReleaseEvent(QMouseEvent* event)
{
    ULONG msg = event->button() == Qt::RightButton ? WM_BUTTON2UP : WM_BUTTON1UP;
    deliver(hwnd_, msg, pointerParam(event->position()), 0);
}

void WindowWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    ULONG msg = event->button() == Qt::RightButton ? WM_BUTTON2DBLCLK : WM_BUTTON1DBLCLK;
    deliver(hwnd_, msg, pointerParam(event->position()), 0);
}

void WindowWidget::contextMenuEvent(QContextMenuEvent* event)
{
    const bool keyboard = event->reason() == QContextMenuEvent::Keyboard;
    deliver(hwnd_, WM_CONTEXTMENU, pointerParam(event->pos()), MPFROM2SHORT(0, keyboard));
}

void WindowWidget::closeEvent(QCloseEvent* event)
{
    // Closing is the window procedure's decision: the frame's Close becomes
    // WM_CLOSE for the client (or for a dialog, the dialog itself), which
    // destroys or dismisses the window if it wants to.
    event->ignore();
    auto w = findWindow(hwnd_);
    if (!w)
        return;
    deliver(w->client ? w->client : hwnd_, WM_CLOSE, 0, 0);
}

void WindowWidget::keyPressEvent(QKeyEvent* event)
{
    auto w = findWindow(hwnd_);
    if (w && w->isDialog) {
        if (event->key() == Qt::Key_Escape) {
            // As on PM: Esc in a dialog is the command DID_CANCEL.
            deliver(hwnd_, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_ACCELERATOR, 0));
            return;
        }
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // Enter with no default button: the command DID_OK.
            deliver(hwnd_, WM_COMMAND, MPFROMSHORT(DID_OK), MPFROM2SHORT(CMDSRC_ACCELERATOR, 0));
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void WindowWidget::resizeEvent(QResizeEvent*)
{
    auto w = findWindow(hwnd_);
    if (!w || !w->client)
        return;
    if (QWidget* client = widgetOf(w->client))
        client->setGeometry(border_, border_, width() - 2 * border_, height() - 2 * border_);
}

}  // namespace pm
