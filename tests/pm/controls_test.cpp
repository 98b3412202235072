// Platform behaviours the program relies on that no part's tests pin down:
// message box buttons and answers, and list box selection by mouse button.
#include "support/gui_helpers.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <algorithm>

namespace {

class PlatformTest : public ::testing::Test {
protected:
    // Creates a message queue on the test thread before each test, so the message box and window
    // calls below have one to run on.
    void SetUp() override { WinCreateMsgQueue(WinInitialize(0), 0); }
};

// Returns the first visible message box among the top-level widgets, or null while none is shown;
// the tests wait on it to find the box that WinMessageBox opens.
QMessageBox* openBox()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            return box;
    return nullptr;
}

TEST_F(PlatformTest, AbortRetryIgnoreInPmOrderAndTheAnswerIsThePressedButton)
{
    const struct {
        const char* press;
        ULONG answer;
    } cases[] = {{"Abort", MBID_ABORT}, {"Retry", MBID_RETRY}, {"Ignore", MBID_IGNORE}};
    for (auto c : cases) {
        QStringList order;
        QString title;
        QMessageBox::Icon icon{};
        // The handler is set up before WinMessageBox is called, because that call does not return
        // until a button is pressed; once a box shows, the handler records it and presses this
        // case's button.
        gui::when([] { return openBox() != nullptr; }, [&] {
            QMessageBox* box = openBox();
            title = box->windowTitle();
            icon = box->icon();
            auto buttons = box->buttons();
            // Sorted by x position, so the recorded order is the left-to-right order on screen,
            // not the order buttons() returns them in.
            std::sort(buttons.begin(), buttons.end(),
                      [](QAbstractButton* a, QAbstractButton* b) { return a->x() < b->x(); });
            for (QAbstractButton* b : buttons)
                order << b->text();
            // Presses the button whose text matches this case, e.g. "Retry", which must make
            // WinMessageBox answer MBID_RETRY.
            for (QAbstractButton* b : buttons)
                if (b->text() == c.press)
                    b->click();
        });
        EXPECT_EQ(WinMessageBox(HWND_DESKTOP, NULLHANDLE, "text", "Title", 0,
                                MB_INFORMATION | MB_ABORTRETRYIGNORE),
                  c.answer);
        EXPECT_EQ(order, (QStringList{"Abort", "Retry", "Ignore"}));
        EXPECT_EQ(title, "Title");
        EXPECT_EQ(icon, QMessageBox::Information);
    }
}

TEST_F(PlatformTest, ErrorBoxHasTheErrorIconAndOk)
{
    QMessageBox::Icon icon{};
    QString text;
    gui::when([] { return openBox() != nullptr; }, [&] {
        icon = openBox()->icon();
        text = openBox()->text();
        // Presses the first button; the call below must then answer MBID_OK.
        openBox()->buttons().first()->click();
    });
    // The text holds HTML tags and must come back unchanged, so the box shows it as plain text
    // rather than as bold markup.
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, NULLHANDLE, "<b>not markup</b>", "Error!", 0, MB_OK | MB_ERROR),
              MBID_OK);
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(text, "<b>not markup</b>");
}

TEST_F(PlatformTest, OnlyMouseButtonOneSelectsInAListBox)
{
    HWND frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "", WS_VISIBLE, 0, 0, 300, 300, 0,
                                 HWND_TOP, 1, nullptr, nullptr);
    HWND list = WinCreateWindow(frame, WC_LISTBOX, "", WS_VISIBLE, 0, 0, 300, 300, frame, HWND_TOP,
                                2, nullptr, nullptr);
    for (const char* text : {"one", "two"})
        WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(USHORT(LIT_END)), MPFROMP(text));
    // gui::widget gives the Qt widget behind the list box handle, so real mouse events can be sent
    // to it.
    auto* widget = static_cast<QListWidget*>(gui::widget(list));
    // Centre of the second item ("two"), in viewport coordinates, which is where the events are
    // delivered.
    const QPoint at = widget->visualItemRect(widget->item(1)).center();
    auto click = [&](Qt::MouseButton button) {
        QMouseEvent press(QEvent::MouseButtonPress, at, widget->viewport()->mapToGlobal(at), button,
                          button, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, widget->viewport()->mapToGlobal(at),
                            button, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget->viewport(), &press);
        QApplication::sendEvent(widget->viewport(), &release);
    };
    click(Qt::RightButton);
    // A right click must leave the list with no selection, so the first selected index is
    // LIT_NONE.
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(USHORT(LIT_FIRST)), 0)), LIT_NONE);
    click(Qt::LeftButton);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(USHORT(LIT_FIRST)), 0)), 1);
    WinDestroyWindow(frame);
}

}  // namespace
