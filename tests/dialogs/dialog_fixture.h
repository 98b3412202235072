// Runs the real main dialog in a fresh directory and opens the song editor
// or the settings dialog from it, with a step acting inside the nested loop.
#pragma once

#include "extra/settings_dialog.h"
#include "playlist/playlist.h"
#include "resources/resource_ids.h"
#include "shell/main_dialog.h"
#include "shell/settings.h"
#include "support/gui_helpers.h"
#include "support/main_dialog_fixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>

class DialogTest : public MainDialogTest {
protected:
    void SetUp() override
    {
        MainDialogTest::SetUp();
        settingsChanged = false;
    }

    static void resetState()
    {
        MainDialogTest::resetState();
        settingsChanged = false;
    }

    // Presses the main dialog's button `command`, which opens the dialog of
    // the given title, and runs step inside that dialog's loop. Returns when
    // the dialog has closed; one the step leaves open fails the test.
    static void withDialog(ULONG command, const char* title, std::function<void(HWND)> step)
    {
        auto opened = std::make_shared<bool>(false);
        gui::when([title] { return gui::topLevelTitled(title) != nullptr; }, [title, step, opened] {
            QWidget* widget = gui::topLevelTitled(title);
            if (!widget && *opened)
                return;  // the wait outlived the command: it already failed below
            *opened = true;
            const HWND dialog = widget ? pm::hwndOfWidget(widget) : NULLHANDLE;
            ASSERT_NE(dialog, NULLHANDLE) << title << " did not open";
            step(dialog);
            if (auto w = pm::findWindow(dialog); w && !w->dismissed) {
                ADD_FAILURE() << title << " was left open";
                WinDismissDlg(dialog, 0);
            }
        });
        WinSendMsg(hwndMain, WM_COMMAND, MPFROMSHORT(USHORT(command)), 0);
        if (!*opened) {
            ADD_FAILURE() << title << " did not open";
            *opened = true;
        }
    }

    // Opens the settings dialog and then the song editor (so an entry must
    // be selected), runs check on each while it is open and cancels it.
    static void withEachOwnedDialog(const std::function<void(ULONG command, QWidget*)>& check)
    {
        for (ULONG command : {ID_SETTINGS, ID_EDIT}) {
            bool opened = false;
            gui::when([] { return QApplication::activeModalWidget() != nullptr; }, [&] {
                QWidget* w = QApplication::activeModalWidget();
                ASSERT_TRUE(w);
                opened = true;
                check(command, w);
                WinDismissDlg(pm::hwndOfWidget(w), DID_CANCEL);
            });
            WinSendMsg(hwndMain, WM_COMMAND, MPFROMSHORT(USHORT(command)), 0);
            EXPECT_TRUE(opened) << command;
        }
    }

    static std::string itemText(HWND dialog, ULONG id)
    {
        char buffer[1024];
        WinQueryDlgItemText(dialog, id, sizeof buffer, buffer);
        return buffer;
    }

    static QLineEdit* field(HWND dialog, ULONG id)
    {
        return qobject_cast<QLineEdit*>(gui::item(dialog, id));
    }

    // Types text into the field key by key, as the user would.
    static void type(HWND dialog, ULONG id, const QString& text)
    {
        QLineEdit* edit = field(dialog, id);
        edit->end(false);
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
        }
    }

    // Selects everything in the field and types over it (empty: clears it).
    static void retype(HWND dialog, ULONG id, const QString& text)
    {
        QLineEdit* edit = field(dialog, id);
        edit->selectAll();
        QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QApplication::sendEvent(edit, &backspace);
        type(dialog, id, text);
    }

    static void press(HWND dialog, ULONG id) { WinSendDlgItemMsg(dialog, id, BM_CLICK, 0, 0); }

    // Esc in the field and the frame's Close must leave the dialog open.
    static void expectEscAndCloseLeaveItOpen(HWND dialog, ULONG fieldId)
    {
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(gui::item(dialog, fieldId), &esc);
        EXPECT_TRUE(gui::waitUntilPostedHandled());
        EXPECT_TRUE(WinIsWindowVisible(dialog)) << "closed by Esc";
        gui::widget(dialog)->close();
        EXPECT_TRUE(gui::waitUntilPostedHandled());  // the close comes back as a posted command
        EXPECT_TRUE(WinIsWindowVisible(dialog)) << "closed by the frame's Close";
    }

    static void putFile(const std::string& name, const std::string& bytes)
    {
        std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
    }

    // The file's bytes, or nothing when no regular file has that name.
    static std::optional<std::string> fileBytes(const std::string& name)
    {
        struct stat st;
        if (::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return std::nullopt;
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};
