// The controls of the main dialog's time row on the real widgets: a slider
// tells its owner only what the user does (tracking while dragged, the new
// position when it comes to rest) and keeps an arm the user holds; a list
// box marks one item as the one that plays, bold with a mark and described
// for assistive technology, wherever the list moves it and without touching
// the selection; an accelerator table turns keys into commands, except the
// keys a text field edits with; a help text shows on a disabled control.
#include "platform/pm/controls.h"
#include "resources/resource_ids.h"
#include "support/gui_helpers.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolTip>

#include <utility>
#include <vector>

namespace {

// What the owner window was sent: (message, id or command, code, value).
struct Seen {
    ULONG msg;
    USHORT id;
    USHORT code;
    ULONG value;
    bool operator==(const Seen&) const = default;
};
std::vector<Seen> g_seen;

MRESULT recorderProc(HWND, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_CONTROL || msg == WM_COMMAND)
        g_seen.push_back({msg, SHORT1FROMMP(mp1), msg == WM_CONTROL ? SHORT2FROMMP(mp1) : USHORT(0),
                          msg == WM_CONTROL ? ULONG(LONGFROMMP(mp2)) : 0});
    return 0;
}

class RowControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hab = WinInitialize(0);
        WinCreateMsgQueue(hab, 0);
        WinRegisterClass(hab, "RowRecorder", recorderProc, 0, 0);
        frame = WinCreateWindow(HWND_DESKTOP, "RowRecorder", "", WS_VISIBLE, 0, 0, 400, 300, 0, HWND_TOP, 1,
                                nullptr, nullptr);
        g_seen.clear();
    }
    void TearDown() override { WinDestroyWindow(frame); }

    HWND create(const char* cls, ULONG id, LONG y, void* ctlData = nullptr, ULONG style = WS_VISIBLE)
    {
        return WinCreateWindow(frame, cls, "", style, 10, y, 300, 30, frame, HWND_TOP, id, ctlData, nullptr);
    }

    static LONG armOf(HWND slider)
    {
        return LONG(WinSendMsg(slider, SLM_QUERYSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE), 0));
    }
    static BOOL setArm(HWND slider, LONG position)
    {
        return BOOL(WinSendMsg(slider, SLM_SETSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE),
                               MPFROMLONG(ULONG(position))));
    }

    HAB hab = 0;
    HWND frame = NULLHANDLE;
};

TEST_F(RowControlsTest, ASliderTellsWhatTheUserDoesAndKeepsTheArmTheUserHolds)
{
    SLDCDATA scale{sizeof(SLDCDATA), 101, 0, 0, 0};
    const HWND slider = create(WC_SLIDER, 7, 10, &scale);
    auto* widget = qobject_cast<QSlider*>(gui::widget(slider));
    ASSERT_TRUE(widget);
    EXPECT_EQ(widget->maximum(), 100);

    // The program's positions are told to nobody; one beyond the scale ends at its end.
    EXPECT_TRUE(setArm(slider, 40));
    EXPECT_EQ(armOf(slider), 40);
    EXPECT_TRUE(setArm(slider, 500));
    EXPECT_EQ(armOf(slider), 100);
    EXPECT_TRUE(setArm(slider, 40));
    EXPECT_TRUE(g_seen.empty());

    // A key moves the arm to rest at once.
    widget->setFocus();
    QTest::keyClick(widget, Qt::Key_PageUp);
    // Dragged: the arm tracks, the program cannot take it away, and its
    // release brings it to rest where the user let go.
    widget->setSliderDown(true);
    widget->setSliderPosition(70);
    EXPECT_FALSE(setArm(slider, 10));
    EXPECT_EQ(armOf(slider), 70);
    widget->setSliderDown(false);
    const std::vector<Seen> expected = {
        {WM_CONTROL, 7, SLN_CHANGE, 50},
        {WM_CONTROL, 7, SLN_SLIDERTRACK, 70},
        {WM_CONTROL, 7, SLN_CHANGE, 70},
    };
    EXPECT_EQ(g_seen, expected);
}

TEST_F(RowControlsTest, AHelpTextShowsOnADisabledControlAndDescribesIt)
{
    SLDCDATA scale{sizeof(SLDCDATA), 11, 0, 0, 0};
    const HWND slider = create(WC_SLIDER, 7, 10, &scale, WS_VISIBLE | WS_DISABLED);
    ASSERT_TRUE(pmSetAccessibleName(slider, "Volume"));
    ASSERT_TRUE(pmSetHelpText(slider, "The volume can be set while a track plays"));
    QWidget* widget = gui::widget(slider);
    EXPECT_FALSE(widget->isEnabled());
    EXPECT_EQ(widget->toolTip(), "The volume can be set while a track plays");
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(widget);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->role(), QAccessible::Slider);
    EXPECT_EQ(a->text(QAccessible::Name), "Volume");
    EXPECT_EQ(a->text(QAccessible::Description), "The volume can be set while a track plays");
    // Qt shows it on a disabled widget too.
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), widget->mapToGlobal(QPoint(5, 5)));
    EXPECT_TRUE(QApplication::sendEvent(widget, &help));
    ASSERT_TRUE(pmSetHelpText(slider, ""));
    EXPECT_TRUE(widget->toolTip().isEmpty());
}

// The marked item, as the list shows it and assistive technology hears it.
struct Shown {
    bool bold;
    bool withMark;
    QString description;
    bool operator==(const Shown&) const = default;
};

TEST_F(RowControlsTest, TheListMarksTheItemThatPlaysWhereverItMovesAndLeavesTheSelection)
{
    const HWND list = WinCreateWindow(frame, WC_LISTBOX, "", WS_VISIBLE, 0, 0, 300, 200, frame, HWND_TOP, 2,
                                      nullptr, nullptr);
    for (const char* text : {"one", "two", "three", "four"})
        WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(USHORT(LIT_END)), MPFROMP(text));
    auto* widget = static_cast<pm::ListBoxWidget*>(gui::widget(list));
    const auto shown = [widget](const char* text) {
        QListWidgetItem* item = widget->findItems(text, Qt::MatchExactly).value(0);
        if (!item)
            return Shown{};
        // Its cell in the list's accessible table, found by its name.
        QString description;
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(widget);
        for (int i = 0; table && i < table->childCount(); ++i)
            if (QAccessibleInterface* cell = table->child(i); cell && cell->text(QAccessible::Name) == text)
                description = cell->text(QAccessible::Description);
        return Shown{item->font().bold(), !item->icon().isNull(), description};
    };
    const auto selection = [list] {
        return SHORT(SHORT1FROMMR(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(USHORT(LIT_FIRST)), 0)));
    };
    const auto mark = [list](SHORT index, USHORT kind, const char* meaning) {
        return WinSendMsg(list, LM_SETITEMMARK, MPFROM2SHORT(USHORT(index), kind), MPFROMP(meaning));
    };
    const Shown plain{false, false, {}};
    WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(3), MPFROMSHORT(TRUE));
    g_seen.clear();

    EXPECT_TRUE(mark(1, LIM_PLAYING, "Playing"));
    EXPECT_EQ(shown("two"), (Shown{true, true, "Playing"}));
    for (const char* other : {"one", "three", "four"})
        EXPECT_EQ(shown(other), plain) << other;
    EXPECT_EQ(selection(), 3);

    // An item removed above it moves the marked one up; the mark goes along.
    WinSendMsg(list, LM_DELETEITEM, MPFROMSHORT(0), 0);
    EXPECT_EQ(shown("two"), (Shown{true, true, "Playing"}));
    // Paused, at its new index; a second mark moves it.
    EXPECT_TRUE(mark(0, LIM_PAUSED, "Paused"));
    EXPECT_EQ(shown("two"), (Shown{true, true, "Paused"}));
    EXPECT_TRUE(mark(1, LIM_PLAYING, "Playing"));
    EXPECT_EQ(shown("two"), plain);
    EXPECT_EQ(shown("three"), (Shown{true, true, "Playing"}));
    // The marked item removed: nothing is marked, and a mark taken off
    // nothing changes nothing.
    WinSendMsg(list, LM_DELETEITEM, MPFROMSHORT(1), 0);
    EXPECT_TRUE(mark(LIT_NONE, LIM_NONE, nullptr));
    for (const char* other : {"two", "four"})
        EXPECT_EQ(shown(other), plain) << other;
    EXPECT_EQ(selection(), 1);  // "four", where it now stands
    EXPECT_TRUE(g_seen.empty()) << "the owner heard of a selection";
}

TEST_F(RowControlsTest, AcceleratorKeysAreCommandsExceptTheKeysATextFieldEditsWith)
{
    const HWND button = create(WC_BUTTON, 3, 10);
    const HWND field = create(WC_ENTRYFIELD, 4, 60);
    WinSetWindowText(field, "some text");
    g_seen.clear();  // its EN_CHANGE
    const HACCEL keys = WinLoadAccelTable(hab, NULLHANDLE, ACCEL_MAIN);
    ASSERT_NE(keys, 0u);
    ASSERT_TRUE(WinSetAccelTable(hab, keys, frame));
    QWidget* window = gui::widget(frame);
    window->activateWindow();
    ASSERT_TRUE(gui::waitUntil([window] { return QApplication::activeWindow() == window; }));

    QWidget* onButton = gui::widget(button);
    onButton->setFocus();
    QTest::keyClick(onButton, Qt::Key_Left);
    QTest::keyClick(onButton, Qt::Key_Right);
    QTest::keyClick(onButton, Qt::Key_Up, Qt::ControlModifier);
    QTest::keyClick(onButton, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(onButton, Qt::Key_Up);  // not in the table
    const std::vector<Seen> commands = {
        {WM_COMMAND, CMD_SEEKBACK, 0, 0},
        {WM_COMMAND, CMD_SEEKFORWARD, 0, 0},
        {WM_COMMAND, CMD_VOLUMEUP, 0, 0},
        {WM_COMMAND, CMD_VOLUMEDOWN, 0, 0}};
    EXPECT_EQ(g_seen, commands);

    // In the text field the arrows move its cursor.
    g_seen.clear();
    auto* edit = qobject_cast<QLineEdit*>(gui::widget(field));
    ASSERT_TRUE(edit);
    edit->setFocus();
    edit->setCursorPosition(4);
    QTest::keyClick(edit, Qt::Key_Left);
    EXPECT_EQ(edit->cursorPosition(), 3);
    QTest::keyClick(edit, Qt::Key_Right);
    EXPECT_EQ(edit->cursorPosition(), 4);
    EXPECT_TRUE(g_seen.empty());

    // Taken away, the keys are keys again.
    ASSERT_TRUE(WinSetAccelTable(hab, 0, frame));
    onButton->setFocus();
    QTest::keyClick(onButton, Qt::Key_Right);
    EXPECT_TRUE(g_seen.empty());
}

// A status line too narrow for its text shows its start and its end with
// the middle left out, and the whole text when the pointer rests on it; a
// text that fits is shown as it is.
TEST_F(RowControlsTest, AStatusLineShortensItsTextInTheMiddleAndShowsItWholeOnRequest)
{
    const HWND line = WinCreateWindow(frame, WC_STATIC, "", WS_VISIBLE | SS_TEXT | DT_CENTER, 10, 10, 200, 30,
                                      frame, HWND_TOP, 5, nullptr, nullptr);
    ASSERT_TRUE(pmSetStatusLine(line));
    auto* label = dynamic_cast<pm::TextLabel*>(gui::widget(line));
    ASSERT_TRUE(label);
    const QString whole = "Paused: Playing \"a_rather_long_file_name_for_a_short_line.mp3\" (The Band)...";
    WinSetWindowText(line, whole.toUtf8().constData());
    const QString shown = label->shownText();
    EXPECT_NE(shown, whole);
    EXPECT_TRUE(shown.startsWith("Paused: ")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("Band)...")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width());
    char buffer[256];
    WinQueryWindowText(line, sizeof buffer, buffer);
    EXPECT_EQ(QString::fromUtf8(buffer), whole);

    QHelpEvent rest(QEvent::ToolTip, QPoint(5, 5), label->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(label, &rest);
    EXPECT_EQ(QToolTip::text(), whole);

    WinSetWindowText(line, "Playing \"a.mp3\"...");
    EXPECT_EQ(label->shownText(), "Playing \"a.mp3\"...");
    QApplication::sendEvent(label, &rest);
    EXPECT_TRUE(gui::waitUntil([] { return !QToolTip::isVisible(); }, 2000)) << "the whole text still shown";
}

}  // namespace
