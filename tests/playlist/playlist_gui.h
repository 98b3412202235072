// The main dialog with its playlist window for tests that drive them:
// opening and closing it around a test body, the file dialog, message boxes
// and the context menu, each found among the visible windows.
#pragma once

#include "support/gui_helpers.h"
#include "support/main_dialog_fixture.h"
#include "support/temp_dir.h"

#include "playlist/playlist.h"
#include "playlist/playlist_store.h"
#include "resources/resource_ids.h"
#include "resources/texts.h"
#include "shell/main_dialog.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include <fstream>
#include <sstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace playlist_gui {

// A file's bytes as they stand.
inline std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A command of the playlist window's context menu, as the menu sends it.
inline void listCommand(USHORT id)
{
    WinSendMsg(hwndList, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, 0));
}

inline QMessageBox* visibleMessageBox()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            return box;
    return nullptr;
}

inline QFileDialog* visibleFileDialog(const QString& title)
{
    return qobject_cast<QFileDialog*>(gui::topLevelTitled(title));
}

inline QMenu* visibleMenu()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* menu = qobject_cast<QMenu*>(w); menu && menu->isVisible())
            return menu;
    return nullptr;
}

// Runs a check every few milliseconds while it is alive; unlike gui::when
// it never outlives the test that made it.
class Poll {
public:
    explicit Poll(std::function<void()> check)
    {
        QObject::connect(&timer_, &QTimer::timeout, std::move(check));
        timer_.start(5);
    }

private:
    QTimer timer_;
};

// What a message box showed; the watcher closes each box with its default
// button. The file dialog's own questions are left to chooseInFileDialog.
struct SeenBox {
    std::string title;
    std::string text;
    QMessageBox::Icon icon;
    std::vector<std::string> buttons;
};

class MessageBoxWatcher {
public:
    // Presses the button with this text when there is one, else the default.
    explicit MessageBoxWatcher(QString press = {})
        : poll_([this, press] {
              QMessageBox* box = visibleMessageBox();
              if (!box || qobject_cast<QFileDialog*>(box->parentWidget()))
                  return;
              SeenBox seen{box->windowTitle().toStdString(), box->text().toStdString(), box->icon(), {}};
              QAbstractButton* target = box->defaultButton();
              for (QAbstractButton* b : box->buttons()) {
                  seen.buttons.push_back(b->text().toStdString());
                  if (!press.isEmpty() && b->text() == press)
                      target = b;
              }
              seen_.push_back(seen);
              if (target)
                  target->click();
              else
                  box->hide();
          })
    {
    }
    const std::vector<SeenBox>& seen() const { return seen_; }

private:
    std::vector<SeenBox> seen_;
    Poll poll_;
};

// Types text into the file dialog of that title once it shows and confirms
// it; afterChoosing runs right after the dialog closed, before the program
// gets the names. A question about replacing a file is answered Yes.
inline void chooseInFileDialog(const QString& title, const QString& text,
                               std::function<void()> afterChoosing = {},
                               std::function<void(QFileDialog*)> beforeChoosing = {})
{
    gui::when([title] { return visibleFileDialog(title) != nullptr; },
              [title, text, afterChoosing, beforeChoosing] {
                  QFileDialog* dialog = visibleFileDialog(title);
                  if (!dialog) {
                      ADD_FAILURE() << "no file dialog titled " << title.toStdString();
                      return;
                  }
                  if (beforeChoosing)
                      beforeChoosing(dialog);
                  dialog->findChild<QLineEdit*>("fileNameEdit")->setText(text);
                  {
                      // The dialog's own questions come while it accepts.
                      Poll answer([] {
                          if (QMessageBox* box = visibleMessageBox()) {
                              QAbstractButton* b = box->button(QMessageBox::Yes);
                              if (!b)
                                  b = box->defaultButton();
                              if (b)
                                  b->click();
                          }
                      });
                      QMetaObject::invokeMethod(dialog, "accept");
                  }
                  if (dialog->isVisible())
                      QMetaObject::invokeMethod(dialog, "reject");  // refused: do not hang
                  if (afterChoosing)
                      afterChoosing();
              });
}

}  // namespace playlist_gui
