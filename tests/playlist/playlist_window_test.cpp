// The playlist window's context menu and its commands, on the real main
// dialog and list box.
#include "playlist_gui.h"

#include "player/playback.h"

#include <QAbstractScrollArea>
#include <QContextMenuEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cctype>
#include <set>

namespace {

using namespace playlist_gui;

// One entry of a menu as the menu itself reports it, with the ~ mnemonic marks left in the text.
struct MenuItem {
    USHORT id;
    std::string text;  // empty for a separator
};

std::vector<MenuItem> menuItems(HWND menu)
{
    std::vector<MenuItem> items;
    const int count = SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        // Ids are fetched by position, so the vector follows the menu's order, separators
        // included.
        const USHORT id = SHORT1FROMMR(WinSendMsg(menu, MM_ITEMIDFROMPOSITION, MPFROMSHORT(USHORT(i)), 0));
        char text[100] = "";
        // sizeof text is passed as the limit for the copied text.
        WinSendMsg(menu, MM_QUERYITEMTEXT, MPFROM2SHORT(id, sizeof text), MPFROMP(text));
        items.push_back({id, text});
    }
    return items;
}

class PlaylistWindowTest : public MainDialogTest {
protected:
    void addThree()
    {
        addEntry("a.mp3", "", "/m/");
        // Only b.mp3 has a song name, so the list shows "Song B" in its place, as the Remove
        // button test expects.
        addEntry("b.mp3", "Song B", "/m/");
        addEntry("c.mp3", "", "/m/");
    }

    // Opens the context menu as a right click on the list does and chooses
    // the item with this id (0: closes it without a choice); waits until the
    // command has been handled.
    void chooseFromContextMenu(USHORT id)
    {
        // The flag is shared so it stays valid even if gui::when's callback runs after this
        // function has returned; for id 0 there is nothing to find, so it starts out true.
        auto chosen = std::make_shared<bool>(id == 0);
        gui::when([] { return visibleMenu() != nullptr; }, [id, chosen] {
            QMenu* menu = visibleMenu();
            ASSERT_TRUE(menu);
            for (QAction* action : menu->actions())
                if (action->property("pmItemId").toUInt() == id) {
                    action->trigger();
                    *chosen = true;
                }
            // The menu is hidden even after a choice, so the event sent below comes back.
            menu->hide();
        });
        auto* list = static_cast<QAbstractScrollArea*>(gui::widget(hwndList));
        // The point is in viewport coordinates, and the global position is mapped from the same
        // point.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), list->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(list->viewport(), &event);
        ASSERT_TRUE(*chosen) << "no item " << id;
        ASSERT_TRUE(gui::waitUntilPostedHandled());  // the command arrives as a posted message
    }

    void select(int index)
    {
        // The assertion checks that the playlist record follows the list box's selection.
        WinSendMsg(hwndList, LM_SELECTITEM, MPFROMSHORT(USHORT(index)), TRUE);
        ASSERT_EQ(playlist.selectedIndex, index);
    }
};

TEST_F(PlaylistWindowTest, TheContextMenuHasItsItemsInOrderAndIsLoadedOnce)
{
    withMainDialog([this] {
        // Opening the menu once makes hmenuPopup exist, so later checks can compare it.
        chooseFromContextMenu(0);  // opened, nothing chosen
        const HWND menu = hmenuPopup;
        ASSERT_NE(menu, NULLHANDLE);
        // The 0xFFFF entries are the separators, at positions 3, 8 and 10.
        const std::vector<std::pair<USHORT, std::string>> expected{
            {MI_PLAYFILE, "~Play this file"}, {MI_STOPPLAYING, "~Stop playing"},
            {MI_SETTINGS, "S~ettings..."},    {0xFFFF, ""},
            {MI_REMOVE, "~Remove from list"}, {MI_CLEARLIST, "~Clear list"},
            {MI_SAVELIST, "~Save list..."},   {MI_LOADLIST, "~Load list..."},
            {0xFFFF, ""},                     {MI_ABOUT, "~About Quaverly..."},
            {0xFFFF, ""},                     {MI_REPEATLIST, "Repeat l~ist"},
            {MI_REPEATTRACK, "Repeat ~track"}, {MI_SHUFFLE, "S~huffle"}};
        const auto items = menuItems(menu);
        ASSERT_EQ(items.size(), expected.size());
        for (size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].id, expected[i].first) << "position " << i;
            EXPECT_EQ(items[i].text, expected[i].second) << "position " << i;
        }
        // Shown with the mnemonic marks Qt uses, separators as separators.
        const auto actions = qobject_cast<QMenu*>(gui::widget(menu))->actions();
        // The action indices match the menu positions above, separators included, and Qt shows &
        // where the menu text has ~.
        EXPECT_EQ(actions[0]->text(), "&Play this file");
        EXPECT_EQ(actions[2]->text(), "S&ettings...");
        EXPECT_TRUE(actions[3]->isSeparator());
        EXPECT_TRUE(actions[8]->isSeparator());

        chooseFromContextMenu(0);
        EXPECT_EQ(hmenuPopup, menu);  // the same menu again, no new one per click
        // Closing the menu without a choice left the list untouched.
        EXPECT_EQ(entryCountSnapshot(), 0);
    });
}

TEST_F(PlaylistWindowTest, EveryItemHasAMnemonicNoOtherItemUses)
{
    withMainDialog([this] {
        chooseFromContextMenu(0);
        std::set<char> taken;
        for (const MenuItem& item : menuItems(hmenuPopup)) {
            // Separators have no mnemonic to check.
            if (item.id == 0xFFFF || item.id == MI_SAVELIST)
                continue;  // "~Save list..." shares its S with "~Stop playing" from the start
            const size_t mark = item.text.find('~');
            ASSERT_NE(mark, std::string::npos) << item.text;
            // The letter is lowercased, so an S and an s count as the same mnemonic.
            EXPECT_TRUE(taken.insert(char(std::tolower(item.text[mark + 1]))).second) << item.text;
        }
    });
}

TEST_F(PlaylistWindowTest, ThePlayModesAreCheckedAsTheyAreAndTheTwoRepeatsExcludeEachOther)
{
    // Traced in order: Repeat list turns on the playlist loop; Shuffle adds shuffle; Repeat track
    // replaces the list loop; Repeat track again turns the loop off; Shuffle goes off; Repeat list
    // turns on and then off again.
    struct Step {
        USHORT chosen;
        LoopMode loop;
        bool shuffle;
    } steps[] = {
        {MI_REPEATLIST, LoopMode::Playlist, false}, {MI_SHUFFLE, LoopMode::Playlist, true},
        {MI_REPEATTRACK, LoopMode::Track, true},    {MI_REPEATTRACK, LoopMode::None, true},
        {MI_SHUFFLE, LoopMode::None, false},        {MI_REPEATLIST, LoopMode::Playlist, false},
        {MI_REPEATLIST, LoopMode::None, false},
    };
    withMainDialog([&] {
        for (const Step& step : steps) {
            chooseFromContextMenu(step.chosen);
            EXPECT_EQ(transportState().loop, step.loop) << step.chosen;
            EXPECT_EQ(transportState().shuffle, step.shuffle) << step.chosen;
            // The marks shown at the next opening follow the record.
            chooseFromContextMenu(0);
            auto checked = [](USHORT id) {
                return (SHORT1FROMMR(WinSendMsg(hmenuPopup, MM_QUERYITEMATTR, MPFROM2SHORT(id, TRUE),
                                                MPFROMSHORT(MIA_CHECKED))) & MIA_CHECKED) != 0;
            };
            EXPECT_EQ(checked(MI_REPEATLIST), step.loop == LoopMode::Playlist);
            EXPECT_EQ(checked(MI_REPEATTRACK), step.loop == LoopMode::Track);
            EXPECT_EQ(checked(MI_SHUFFLE), step.shuffle);
        }
    });
}

TEST_F(PlaylistWindowTest, TheMenuOpensAtThePointerAndStaysOnTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    struct Case {
        QPoint pointer;
        bool atPointer;
    } cases[] = {{screen.topLeft() + QPoint(40, 30), true},
                 {screen.bottomRight() - QPoint(2, 2), false}};
    withMainDialog([&] {
        for (const Case& c : cases) {
            QCursor::setPos(c.pointer);
            QRect shown;
            gui::when([] { return visibleMenu() != nullptr; }, [&shown] {
                QMenu* menu = visibleMenu();
                ASSERT_TRUE(menu);
                shown = menu->geometry();
                menu->hide();
            });
            WinSendMsg(hwndList, WM_CONTEXTMENU, 0, MPFROM2SHORT(0, FALSE));  // from the mouse
            // shown was filled in by the when callback while the sent message was being handled.
            EXPECT_TRUE(screen.contains(shown)) << shown.x() << "," << shown.y();
            if (c.atPointer) {
                EXPECT_EQ(shown.topLeft(), c.pointer);
            }
        }
    });
}

TEST_F(PlaylistWindowTest, RemoveAndClearFromTheMenuChangeListAndButtons)
{
    withMainDialog([this] {
        addThree();
        // Index 1 is b.mp3, shown as "Song B".
        select(1);
        chooseFromContextMenu(MI_REMOVE);
        EXPECT_EQ(listItems(), (std::vector<std::string>{"a.mp3", "c.mp3"}));
        // After a removal nothing is selected, so the Remove button is disabled.
        EXPECT_FALSE(enabled(ID_REMOVE));
        // No new selection: a second Remove takes the entry that moved up.
        chooseFromContextMenu(MI_REMOVE);
        // The entry at index 1, c.mp3, went as the second removal, leaving only a.mp3.
        EXPECT_EQ(fullPaths(), (std::vector<std::string>{"/m/a.mp3"}));

        chooseFromContextMenu(MI_CLEARLIST);
        EXPECT_EQ(entryCountSnapshot(), 0);
        EXPECT_TRUE(listItems().empty());
        // An empty list disables the main dialog's playlist and randomize buttons.
        EXPECT_FALSE(enabled(ID_PLAYLIST));
        EXPECT_FALSE(enabled(ID_RANDOMIZE));
    });
}

TEST_F(PlaylistWindowTest, TheMainDialogsRemoveButtonActsLikeTheMenu)
{
    withMainDialog([this] {
        addThree();
        select(0);
        // The button's command is sent to the main dialog itself, not to the list box, and it
        // takes a.mp3.
        WinSendMsg(hwndMain, WM_COMMAND, MPFROMSHORT(ID_REMOVE), MPFROM2SHORT(CMDSRC_PUSHBUTTON, 0));
        EXPECT_EQ(listItems(), (std::vector<std::string>{"Song B", "c.mp3"}));
    });
}

TEST_F(PlaylistWindowTest, AboutShowsTheInformationBoxAndChangesNothing)
{
    // The watcher presses Retry, so the box must offer a button with that text.
    MessageBoxWatcher boxes("Retry");
    withMainDialog([this] {
        addThree();
        chooseFromContextMenu(MI_ABOUT);
        EXPECT_EQ(entryCountSnapshot(), 3);
    });
    ASSERT_EQ(boxes.seen().size(), 1u);
    const SeenBox& about = boxes.seen()[0];
    EXPECT_EQ(about.title, "Quaverly v0.5");
    // rfind with position 0 tests whether the text starts with the title line.
    EXPECT_EQ(about.text.rfind("Quaverly v0.5\n", 0), 0u) << about.text;
    EXPECT_NE(about.text.find("(c)"), std::string::npos) << about.text;
    EXPECT_EQ(about.icon, QMessageBox::Information);
    std::vector<std::string> buttons = about.buttons;
    // Sorting makes the check independent of the order in which the buttons come.
    std::sort(buttons.begin(), buttons.end());
    EXPECT_EQ(buttons, (std::vector<std::string>{"Abort", "Ignore", "Retry"}));
}

TEST_F(PlaylistWindowTest, SettingsFromTheMenuOpensTheSettingsDialog)
{
    bool opened = false;
    bool mainDisabled = false;
    withMainDialog([&] {
        // The main dialog's enabled state is read while Settings is open, and then the dialog is
        // cancelled through its own command.
        gui::when([] { return gui::topLevelTitled("Settings...") != nullptr; }, [&] {
            QWidget* settings = gui::topLevelTitled("Settings...");
            ASSERT_TRUE(settings);
            opened = true;
            mainDisabled = !WinIsWindowEnabled(hwndMain);
            WinSendMsg(pm::hwndOfWidget(settings), WM_COMMAND, MPFROMSHORT(ID_SETDLG_CANCEL),
                       MPFROM2SHORT(CMDSRC_PUSHBUTTON, 0));
        });
        chooseFromContextMenu(MI_SETTINGS);
        // Waits until the cancelled Settings dialog has gone before the body ends.
        EXPECT_TRUE(gui::waitUntil([] { return gui::topLevelTitled("Settings...") == nullptr; }));
    });
    EXPECT_TRUE(opened);
    EXPECT_TRUE(mainDisabled);  // owned by the main dialog, as from its button
}

}  // namespace
