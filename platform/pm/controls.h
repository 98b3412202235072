// Qt widgets behind the standard controls. Each one reports its events to
// its owner as PM controls do (WM_COMMAND, WM_CONTROL).
#pragma once

#include "platform/pm/pm_internal.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace pm {

// A window procedure for the control classes; answers what the widget knows.
MRESULT staticProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT buttonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT entryFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT listBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Sends WM_CONTROL (id, code) to the control's owner.
void notifyOwner(HWND control, USHORT code);

class ListBoxWidget : public QListWidget {
    Q_OBJECT
public:
    explicit ListBoxWidget(HWND hwnd, QWidget* parent);
    HWND hwnd() const { return hwnd_; }
    // Requests made by the program change the list without notifications,
    // as on PM; only the user's selection sends LN_SELECT.
    int programChanges = 0;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    HWND hwnd_;
};

}  // namespace pm
