// Keyboard and screen-reader access to every window, and how the dialogs
// stand to their owner: real key events on the real widgets, and the
// accessible interfaces a screen reader reads through AT-SPI.
#include "dialog_fixture.h"

#include "player/playback.h"
#include "playlist/playlist_store.h"
#include "resources/texts.h"

#include <QAccessible>
#include <QListWidget>
#include <QMenu>
#include <QWindow>
#include <QtTest/QTest>

namespace {

// withDialog finds the opened dialog by this exact window title, and the accessibility test also
// expects the dialog's accessible name to equal it.
constexpr const char* SETTINGS_TITLE = "Settings...";
constexpr const char* EDITOR_TITLE = "Editing the song database";

// A key pressed and released as the window system delivers it: to the
// focused widget of the active window.
void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The key goes to the QWindow of the focused widget's top-level window, so it reaches whatever
    // has focus there, as a real key would. If nothing has focus, the ASSERT returns from this
    // helper only, and the test goes on to fail its next check.
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus) << "no widget has the focus";
    QTest::keyClick(focus->window()->windowHandle(), k, modifiers);
    // Waiting for posted work lets commands the key causes, such as a removal or a popup, run
    // before the caller checks their effect.
    ASSERT_TRUE(gui::waitUntilPostedHandled());
}

HWND focusedControl()
{
    return pm::hwndOfWidget(QApplication::focusWidget());
}

// The control's window id, 0 for no window.
ULONG controlId(HWND hwnd)
{
    // A handle unknown to pm gives 0, so tab cycles and child lists can still be compared when a
    // widget has no window record.
    auto w = pm::findWindow(hwnd);
    return w ? w->id : 0;
}

// Window ids met by pressing Tab from the focused control until the focus
// comes back to where it started.
std::vector<ULONG> tabCycle(HWND dialog)
{
    // The id is recorded before each Tab, so the list starts with the starting control and ends
    // with the last one before the focus comes back. For example, with an empty list: PLAYLISTBOX,
    // then SETTINGS, then ADDFILES, then back to the list. The cap of 30 presses stops a cycle
    // that never returns.
    std::vector<ULONG> ids;
    const HWND start = focusedControl();
    for (int i = 0; i < 30; ++i) {
        ids.push_back(controlId(focusedControl()));
        key(Qt::Key_Tab);
        if (focusedControl() == start)
            break;
    }
    (void)dialog;
    return ids;
}

QAccessibleInterface* accessible(HWND hwnd)
{
    // This may be null for a widget without an accessible interface; callers that dereference it
    // depend on one existing.
    return QAccessible::queryAccessibleInterface(gui::widget(hwnd));
}

std::string accessibleName(HWND hwnd)
{
    QAccessibleInterface* a = accessible(hwnd);
    return a ? a->text(QAccessible::Name).toStdString() : "<none>";
}

// The ids of the controls a screen reader meets under the window.
std::vector<ULONG> accessibleChildren(HWND window)
{
    std::vector<ULONG> ids;
    QAccessibleInterface* a = accessible(window);
    // Only direct accessible children are walked. Null children are skipped, and each one is
    // mapped back through its widget and window handle to a control id.
    for (int i = 0; a && i < a->childCount(); ++i)
        if (QAccessibleInterface* child = a->child(i))
            ids.push_back(controlId(pm::hwndOfWidget(qobject_cast<QWidget*>(child->object()))));
    return ids;
}

bool contains(const std::vector<ULONG>& ids, ULONG id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

class DesktopAccessTest : public DialogTest {
protected:
    void addEntries(int n)
    {
        for (int i = 0; i < n; ++i)
            addEntry("track" + std::to_string(i) + ".mp3", "", dir.path() + "/");
    }

    // Opens the dialog from a main dialog with one selected entry and runs
    // step in it; step closes it.
    void withOwnedDialog(ULONG command, const char* title, const std::function<void(HWND)>& step)
    {
        // resetState runs before the main dialog opens, so each call starts from an empty
        // playlist. After the step closes the dialog, the main dialog must be enabled again,
        // having been disabled while the modal dialog was open.
        resetState();
        withMainDialog([&] {
            addEntries(1);
            select(0);
            withDialog(command, title, step);
            EXPECT_TRUE(WinIsWindowEnabled(hwndMain));
        });
    }
};

TEST_F(DesktopAccessTest, MainDialogOpensOnTheListAndTabWalksEveryEnabledControlInTemplateOrder)
{
    struct Case {
        int entries;
        int selected;
        std::vector<ULONG> cycle;
    } cases[] = {
        {0, -1, {ID_PLAYLISTBOX, ID_SETTINGS, ID_ADDFILES}},
        {2, 1,
         {ID_PLAYLISTBOX, ID_PLAYLIST, ID_RANDOMIZE, ID_EDIT, ID_SETTINGS, ID_PLAYFILE, ID_REMOVE,
          ID_ADDFILES}},
    };
    // Each case opens a fresh main dialog, so entries added by one case don't leak into the next.
    for (const Case& c : cases) {
        resetState();
        withMainDialog([&] {
            // Activation is asynchronous, so the test waits for a focus widget. The result is not
            // checked here, because the next EXPECT reports a missing focus anyway.
            gui::waitUntil([] { return QApplication::focusWidget() != nullptr; });
            EXPECT_EQ(focusedControl(), hwndList) << "the list has the focus at opening";
            addEntries(c.entries);
            if (c.selected >= 0)
                select(c.selected);
            // With no entries, only three controls are enabled. With two entries and one selected,
            // the list-dependent buttons join the cycle in template order, eight stops in all.
            EXPECT_EQ(tabCycle(hwndMain), c.cycle);
            // Shift+Tab goes back the same way.
            key(Qt::Key_Backtab);
            // One Shift+Tab from the list, where the cycle began, must land on the last control of
            // the forward cycle.
            EXPECT_EQ(controlId(focusedControl()), c.cycle.back());
        });
    }
}

TEST_F(DesktopAccessTest, DeleteInTheListRemovesTheSelectedEntryAsRemoveDoes)
{
    withMainDialog([this] {
        addEntries(3);
        select(1);
        gui::widget(hwndList)->setFocus();
        key(Qt::Key_Delete);
        // Entries track0 to track2 with index 1 selected: Delete leaves track0 and track2, the
        // same as the Remove button.
        EXPECT_EQ(listItems(), (std::vector<std::string>{"track0.mp3", "track2.mp3"}));
        expectListInStep();
        // With nothing selected Delete takes nothing away.
        WinSendMsg(hwndList, LM_SELECTITEM, MPFROMSHORT(0), FALSE);
        playlist.selectedIndex = -1;
        key(Qt::Key_Delete);
        EXPECT_EQ(playlist.entryCount, 2);
    });
}

TEST_F(DesktopAccessTest, ShiftF10AndTheMenuKeyOpenTheMenuAtTheSelectedEntry)
{
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } cases[] = {{Qt::Key_F10, Qt::ShiftModifier}, {Qt::Key_Menu, Qt::NoModifier}};
    withMainDialog([&] {
        addEntries(5);
        select(3);
        auto* list = qobject_cast<QListWidget*>(gui::widget(hwndList));
        // The item rect is mapped from viewport coordinates to global coordinates, because menu
        // geometry is in screen coordinates.
        const QRect item = list->visualItemRect(list->item(3));
        const QPoint entry = list->viewport()->mapToGlobal(item.bottomLeft());
        // The pointer stands far from the entry.
        QCursor::setPos(QGuiApplication::primaryScreen()->geometry().bottomRight() - QPoint(5, 5));
        for (const Case& c : cases) {
            // A closed popup hands the focus back once the loop turns; on a
            // loaded machine that can take more than one turn.
            ASSERT_TRUE(gui::waitUntil([&] {
                list->activateWindow();
                list->setFocus();
                return QApplication::focusWidget() == list;
            }));
            QRect shown;
            int menus = 0;
            // The handler runs when a popup appears. It records the popup's geometry and hides it,
            // so the event loop driving key() can return.
            gui::when([] { return QApplication::activePopupWidget() != nullptr; }, [&] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                ASSERT_TRUE(menu);
                ++menus;
                shown = menu->geometry();
                menu->hide();
            });
            key(c.key, c.modifiers);
            EXPECT_TRUE(gui::waitUntil([&] { return menus > 0; }));
            ASSERT_TRUE(gui::waitUntilPostedHandled());
            // Waiting for posted work before counting catches a second menu opened by the same
            // key.
            EXPECT_EQ(menus, 1);
            EXPECT_LE(std::abs(shown.top() - entry.y()), 2) << shown.y() << " vs " << entry.y();
            // The menu's left edge is expected half an item height right of the entry, within 2
            // pixels. For example, rows 20 pixels high put it 10 pixels right of the entry's left
            // edge.
            EXPECT_LE(std::abs(shown.left() - entry.x() - item.height() / 2), 2);
        }
    });
}

TEST_F(DesktopAccessTest, OwnedDialogsAreTransientForTheMainDialogModalToItAndReachableByTab)
{
    struct Case {
        ULONG command;
        const char* title;
        std::vector<ULONG> cycle;  // from the first control
    } cases[] = {
        {ID_SETTINGS, SETTINGS_TITLE,
         {ID_SETDLG_PATH, ID_SETDLG_PARAMS, ID_SETDLG_OK, ID_SETDLG_SAVE, ID_SETDLG_CANCEL}},
        {ID_EDIT, EDITOR_TITLE, {ID_SONGDLG_ENTRY, ID_SONGDLG_OK, ID_SONGDLG_CANCEL}},
    };
    for (const Case& c : cases) {
        withOwnedDialog(c.command, c.title, [&](HWND dialog) {
            QWidget* w = gui::widget(dialog);
            ASSERT_TRUE(w->windowHandle());
            // Being transient for the main dialog lets the window manager keep the dialog above
            // its owner.
            EXPECT_EQ(w->windowHandle()->transientParent(), gui::widget(hwndMain)->windowHandle());
            EXPECT_EQ(w->windowModality(), Qt::WindowModal);
            // Window modality shows up as the main dialog being disabled while this one is open;
            // withOwnedDialog checks it is enabled again afterwards.
            EXPECT_FALSE(WinIsWindowEnabled(hwndMain));
            EXPECT_TRUE(w->isEnabled());
            EXPECT_FALSE(w->windowIcon().isNull());
            // tabCycle starts from the focused control, so the test waits until the focus is
            // inside this dialog.
            gui::waitUntil([w] { return QApplication::focusWidget() && QApplication::focusWidget()->window() == w; });
            EXPECT_EQ(tabCycle(dialog), c.cycle);
            // Cancelling here keeps withDialog from reporting the dialog as left open.
            WinDismissDlg(dialog, DID_CANCEL);
        });
    }
}

TEST_F(DesktopAccessTest, ScreenReadersMeetDialogsNamedControlsAndNoEmptyPanels)
{
    withMainDialog([this] {
        QAccessibleInterface* main = accessible(hwndMain);
        ASSERT_TRUE(main);
        EXPECT_EQ(main->role(), QAccessible::Dialog);
        // The dialog's accessible name must match its window title as shown.
        EXPECT_EQ(accessibleName(hwndMain), "Quaverly v0.5");
        EXPECT_FALSE(gui::widget(hwndMain)->windowIcon().isNull());

        EXPECT_EQ(accessible(hwndList)->role(), QAccessible::List);
        EXPECT_EQ(accessibleName(hwndList), "Playlist / files");
        // The template's title keeps its leading blank; the name has none.
        EXPECT_EQ(gui::widget(WinWindowFromID(hwndMain, ID_PLAYLISTGROUP))->property("title").toString(),
                  " Playlist / files");
        EXPECT_EQ(accessibleName(WinWindowFromID(hwndMain, ID_PLAYLISTGROUP)), "Playlist / files");

        const std::vector<ULONG> children = accessibleChildren(hwndMain);
        EXPECT_TRUE(contains(children, ID_PLAYLISTGROUP));
        EXPECT_TRUE(contains(children, ID_PLAYLISTBOX));
        // Group boxes without a title are kept out of the accessible tree, so a screen reader
        // never lands on an empty panel.
        EXPECT_FALSE(contains(children, ID_STATUSGROUP)) << "a nameless group box is shown";
        EXPECT_FALSE(contains(children, ID_SELECTIONGROUP)) << "a nameless group box is shown";
        // AT-SPI navigates by index, so each child's reported index must match its position.
        for (int i = 0; i < main->childCount(); ++i)
            EXPECT_EQ(main->indexOfChild(main->child(i)), i);

        const HWND status = WinWindowFromID(hwndMain, ID_STATUS);
        EXPECT_EQ(accessible(status)->role(), QAccessible::StatusBar);
        EXPECT_EQ(accessibleName(status), IDLE_STATUS_TEXT);

        // The status bar's name follows the status line.
        setStatusText("Playing: a song");
        EXPECT_EQ(accessibleName(status), "Playing: a song");
    });
}

// The play modes' indicator in the time row: their symbols, named in words,
// and nothing to meet while no mode is on.
TEST_F(DesktopAccessTest, ThePlayModesIndicatorShowsTheModesAndIsNamedByThem)
{
    struct Case {
        LoopMode loop;
        bool shuffle;
        std::string shown;
        std::string name;
    } cases[] = {
        {LoopMode::Playlist, false, "\u21bb", "Repeat list"},
        {LoopMode::Track, true, "\u21bb1 \u21c4", "Repeat track, Shuffle"},
        {LoopMode::None, true, "\u21c4", "Shuffle"},
        {LoopMode::None, false, "", ""},
    };
    withMainDialog([&] {
        const HWND indicator = WinWindowFromID(hwndMain, ID_PLAYMODES);
        ASSERT_NE(indicator, NULLHANDLE);
        // While no mode is on, the indicator is hidden and absent from the accessible children.
        EXPECT_FALSE(WinIsWindowVisible(indicator));
        EXPECT_FALSE(contains(accessibleChildren(hwndMain), ID_PLAYMODES));
        // In the time row, right of the length and left of the volume.
        SWP at{}, length{}, volume{};
        WinQueryWindowPos(indicator, &at);
        WinQueryWindowPos(WinWindowFromID(hwndMain, ID_LENGTH), &length);
        WinQueryWindowPos(WinWindowFromID(hwndMain, ID_VOLUME), &volume);
        // The indicator must lie between the length's right edge and the volume's left edge, on
        // the same row as the length.
        EXPECT_GE(at.x, length.x + length.cx);
        EXPECT_LE(at.x + at.cx, volume.x);
        EXPECT_EQ(at.y, length.y);
        for (const Case& c : cases) {
            setLoopMode(c.loop);
            setShuffle(c.shuffle);
            EXPECT_EQ(text(ID_PLAYMODES), c.shown);
            // The indicator is visible exactly when it shows symbols; the last case, with no loop
            // and no shuffle, must hide it.
            EXPECT_EQ(WinIsWindowVisible(indicator) != FALSE, !c.shown.empty()) << c.name;
            if (!c.shown.empty()) {
                // A hidden indicator isn't read by a screen reader, so its name is checked only
                // while symbols are shown.
                EXPECT_EQ(accessibleName(indicator), c.name);
            }
            EXPECT_EQ(text(ID_STATUS), IDLE_STATUS_TEXT) << "the modes are not in the status text";
        }
    });
}

TEST_F(DesktopAccessTest, FieldsAreNamedAndLabelledByTheTextAboveThem)
{
    struct Case {
        ULONG command;
        const char* title;
        ULONG field;
        ULONG label;  // 0: named by its group box
        std::string name;
    } cases[] = {
        {ID_SETTINGS, SETTINGS_TITLE, ID_SETDLG_PATH, 104, "Player path and executable"},
        {ID_SETTINGS, SETTINGS_TITLE, ID_SETDLG_PARAMS, 105, "Player parameters"},
    };
    for (const Case& c : cases) {
        withOwnedDialog(c.command, c.title, [&](HWND dialog) {
            QAccessibleInterface* d = accessible(dialog);
            EXPECT_EQ(d->role(), QAccessible::Dialog);
            EXPECT_EQ(d->text(QAccessible::Name).toStdString(), c.title);
            const HWND field = WinWindowFromID(dialog, c.field);
            const HWND label = WinWindowFromID(dialog, c.label);
            char shown[256];
            WinQueryWindowText(label, sizeof shown, shown);
            // With no name given, the expected name is the label's text with runs of whitespace
            // collapsed. Otherwise it is the given name.
            const std::string expected = c.name.empty() ? QString(shown).simplified().toStdString() : c.name;
            EXPECT_EQ(accessibleName(field), expected);
            EXPECT_FALSE(expected.empty());
            bool labelled = false;
            // The field must name the label widget among its Label relations, not just carry an
            // equal name.
            for (const auto& [other, relation] : accessible(field)->relations(QAccessible::Label))
                labelled = labelled || other->object() == gui::widget(label);
            EXPECT_TRUE(labelled) << c.field << " is not labelled by " << c.label;
            // No nameless group box in the tree.
            for (int i = 0; i < d->childCount(); ++i) {
                QAccessibleInterface* child = d->child(i);
                if (child->role() == QAccessible::Grouping) {
                    EXPECT_FALSE(child->text(QAccessible::Name).trimmed().isEmpty());
                }
            }
            WinDismissDlg(dialog, DID_CANCEL);
        });
    }
}

TEST_F(DesktopAccessTest, TheSongEditorOpensOnItsFieldNamedByWhatItHoldsWithTheMessageApart)
{
    struct Case {
        std::string songName;
        std::string message;  // the text above the field
    } cases[] = {
        {"", "No songname found in the database"},
        {"A song", "A song"},
    };
    for (const Case& c : cases) {
        resetState();
        withMainDialog([&] {
            addEntry("track.mp3", c.songName, dir.path() + "/");
            select(0);
            withDialog(ID_EDIT, EDITOR_TITLE, [&](HWND dialog) {
                QWidget* w = gui::widget(dialog);
                gui::waitUntil([w] { return QApplication::focusWidget() && QApplication::focusWidget()->window() == w; });
                const HWND field = WinWindowFromID(dialog, ID_SONGDLG_ENTRY);
                EXPECT_EQ(focusedControl(), field) << "the focus is on " << controlId(focusedControl());
                // Typing goes into the field at once.
                key(Qt::Key_X);
                EXPECT_EQ(itemText(dialog, ID_SONGDLG_ENTRY), c.songName + "x");

                EXPECT_EQ(accessibleName(field), "Song name");
                const HWND message = WinWindowFromID(dialog, ID_SONGDLG_CURRENT);
                EXPECT_EQ(accessibleName(message), c.message);
                EXPECT_EQ(accessible(message)->role(), QAccessible::StaticText);
                // The message sits apart from the field: it may be read on its own, but it must
                // not be one of the field's labels.
                for (const auto& [other, relation] : accessible(field)->relations(QAccessible::Label))
                    EXPECT_NE(other->object(), gui::widget(message)) << "the message labels the field";
                WinDismissDlg(dialog, DID_CANCEL);
            });
        });
    }
}
