// The Qt widget behind frame, dialog and program-class windows: it turns
// Qt's events into the messages a PM window gets.
#pragma once

#include "platform/pmwin.h"

#include <QWidget>

namespace pm {

class WindowWidget : public QWidget {
    Q_OBJECT
public:
    WindowWidget(HWND hwnd, QWidget* parent, Qt::WindowFlags flags = {});
    HWND hwnd() const { return hwnd_; }
    // A frame draws a thin border of this width and keeps its client inside it.
    void setFrameBorder(int width) { border_ = width; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    MPARAM pointerParam(const QPointF& pos) const;
    HWND hwnd_;
    int border_ = 0;
};

}  // namespace pm
