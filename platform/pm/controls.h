// Qt widgets behind the standard controls. Each one reports its events to
// its owner as PM controls do (WM_COMMAND, WM_CONTROL).
#pragma once

#include "platform/pm/pm_internal.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>

namespace pm {

// A window procedure for the control classes; answers what the widget knows.
MRESULT staticProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT buttonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT entryFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT listBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT sliderProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Sends WM_CONTROL (id, code) to the control's owner.
void notifyOwner(HWND control, USHORT code);

// A push button that shows its whole text: a text wider than the button (a
// translation longer than the text the template was made for) is drawn in
// a smaller font, down to SMALLEST_TEXT_SCALE of the button's own.
class PushButtonWidget : public QPushButton {
    Q_OBJECT
public:
    static constexpr double SMALLEST_TEXT_SCALE = 0.7;
    explicit PushButtonWidget(QWidget* parent) : QPushButton(parent) {}
    // The font the text is drawn in.
    QFont textFont() const;
    // The width the style leaves the text.
    int textRoom() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A static text. A status line shows a text too wide for it shortened in
// its middle (markStatusLine), and the whole text when the pointer rests on
// it; text() is always the whole text.
class TextLabel : public QLabel {
public:
    explicit TextLabel(QWidget* parent) : QLabel(parent) {}
    void setElidedInTheMiddle(bool on)
    {
        elideMiddle_ = on;
        update();
    }
    // The text as it is drawn at the label's present width and font.
    QString shownText() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool elideMiddle_ = false;
};

class ListBoxWidget : public QListWidget {
    Q_OBJECT
public:
    explicit ListBoxWidget(HWND hwnd, QWidget* parent);
    // The item's text drawn at its right edge (LM_SETITEMDETAILS).
    static constexpr int RIGHT_TEXT_ROLE = Qt::UserRole + 1;
    HWND hwnd() const { return hwnd_; }
    // Requests made by the program change the list without notifications,
    // as on PM; only the user's selection sends LN_SELECT.
    int programChanges = 0;
    // The item LM_SETITEMMARK marked; invalid once it is deleted.
    QPersistentModelIndex marked;
    using QListWidget::indexFromItem;
    using QListWidget::itemFromIndex;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // As on PM, only mouse button 1 selects; button 2 asks for the menu.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Drags from other programs go to the window procedure chain: the answer
    // to DM_DRAGOVER decides whether a drop is accepted; a drop is handed on
    // as DM_DROP once Qt's drop has finished, so the source is not held up.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // WM_CONTEXTMENU to the window procedure chain, at a point of this widget.
    void askForMenu(QPoint pos, bool keyboard);
    void askForMenuFromKeyboard();
    void answerDragOver(QDragMoveEvent* event);
    HWND hwnd_;
};

}  // namespace pm
