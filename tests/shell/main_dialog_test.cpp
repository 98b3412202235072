// The main dialog on the real widgets: its state at opening, the selection,
// keys that must not close it, and closing.
#include "support/main_dialog_fixture.h"

#include "playlist/playlist_store.h"
#include "resources/texts.h"

#include <QKeyEvent>
#include <csignal>
#include <fstream>
#include <sstream>

namespace {

TEST_F(MainDialogTest, OpensWithOnlySettingsAndAddFilesEnabled)
{
    withMainDialog([] {
        const struct {
            ULONG id;
            bool enabled;
        } buttons[] = {{ID_PLAYLIST, false}, {ID_STOP, false},    {ID_RANDOMIZE, false},
                       {ID_EDIT, false},     {ID_SETTINGS, true}, {ID_NEXT, false},
                       {ID_PREV, false},     {ID_PLAYFILE, false}, {ID_REMOVE, false},
                       {ID_ADDFILES, true}};
        for (auto b : buttons)
            EXPECT_EQ(enabled(b.id), b.enabled) << b.id;
        EXPECT_EQ(text(ID_FILENAME), "No file selected");
        EXPECT_EQ(text(ID_SONGNAME), "No songname entered");
        EXPECT_EQ(text(ID_STATUS), IDLE_STATUS_TEXT);
        EXPECT_EQ(std::string(IDLE_STATUS_TEXT).rfind("Quaverly v0.5 - ", 0), 0u);
        EXPECT_EQ(gui::widget(hwndMain)->windowTitle(), "Quaverly v0.5");
        EXPECT_NE(hwndList, NULLHANDLE);
        EXPECT_EQ(WinWindowFromID(hwndMain, ID_PLAYLISTBOX), hwndList);
        // The list's pixels are laid out for a 1.5 x 2 pixel dialog unit:
        // (30, 148) and (379, 410) are (20, 74) and (252, 205) in dialog units;
        // its top stays below the group's title, which may take more room.
        SWP swp;
        WinQueryWindowPos(hwndList, &swp);
        EXPECT_EQ(swp.x, pm::dialogUnitsToPixelsX(20));
        EXPECT_EQ(swp.y, pm::dialogUnitsToPixelsY(74));
        EXPECT_EQ(swp.cx, pm::dialogUnitsToPixelsX(252) - pm::dialogUnitsToPixelsX(20));
        EXPECT_LE(swp.y + swp.cy, pm::dialogUnitsToPixelsY(205));
        EXPECT_GT(swp.cy, pm::dialogUnitsToPixelsY(120));
        EXPECT_TRUE(listItems().empty());
    });
}

TEST_F(MainDialogTest, SelectionShowsTheEntryAndEnablesTheSelectionGroup)
{
    withMainDialog([] {
        addEntry("A.MP3", "Song A", "/music/");
        addEntry("B.MP3", "", "/music/");
        select(0);
        EXPECT_EQ(playlist.selectedIndex, 0);
        EXPECT_EQ(text(ID_FILENAME), "A.MP3");
        EXPECT_EQ(text(ID_SONGNAME), "Song A");
        for (ULONG id : {ID_REMOVE, ID_EDIT, ID_PLAYFILE})
            EXPECT_TRUE(enabled(id)) << id;
        select(1);
        EXPECT_EQ(text(ID_FILENAME), "B.MP3");
        EXPECT_EQ(text(ID_SONGNAME), "No songname entered");

        // Randomize leaves no item selected but the texts of the last one.
        WinSendMsg(hwndMain, WM_COMMAND, MPFROMSHORT(ID_RANDOMIZE), 0);
        for (ULONG id : {ID_REMOVE, ID_EDIT, ID_PLAYFILE})
            EXPECT_FALSE(enabled(id)) << id;
        EXPECT_EQ(text(ID_FILENAME), "B.MP3");
        EXPECT_EQ(querySelection(), -1);
    });
}

// The parts reach the dialog through its operations only while it is open:
// once it has gone, their calls change nothing and find no selection, and
// the next dialog gets the operations again.
TEST_F(MainDialogTest, OperationsReachOnlyTheOpenDialog)
{
    HWND gone = NULLHANDLE;
    withMainDialog([&] {
        addEntry("A.MP3", "Song A", "/music/");
        select(0);
        EXPECT_EQ(querySelection(), 0);
        gone = hwndMain;
    });
    ASSERT_FALSE(WinIsWindow(NULLHANDLE, gone));

    // The store switches the groups as it adds and clears.
    EXPECT_EQ(addEntry("B.MP3", "", "/music/"), AddResult::Added);
    clearList();
    enablePlayableGroup(true);
    enableSelectionGroup(true);
    enableTransportGroup(true);
    setStatusText("Playing: a song");
    EXPECT_EQ(querySelection(), -1) << "no dialog, nothing selected";

    withMainDialog([] {
        EXPECT_FALSE(enabled(ID_PLAYLIST));
        EXPECT_EQ(text(ID_STATUS), IDLE_STATUS_TEXT);
        EXPECT_EQ(querySelection(), -1);
        addEntry("C.MP3", "", "/music/");
        EXPECT_TRUE(enabled(ID_PLAYLIST)) << "the store reaches the new dialog";
        setStatusText("Playing: a song");
        EXPECT_EQ(text(ID_STATUS), "Playing: a song");
    });
}

TEST_F(MainDialogTest, EditWithoutASelectionOpensNothing)
{
    withMainDialog([] {
        addEntry("A.MP3", "", "/music/");
        WinSendMsg(hwndMain, WM_COMMAND, MPFROMSHORT(ID_EDIT), 0);
        EXPECT_EQ(gui::topLevelTitled("Editing the song database"), nullptr);
    });
}

TEST_F(MainDialogTest, EscAndEnterDoNotCloseIt)
{
    bool open = false;
    withMainDialog([&] {
        QWidget* dialog = gui::widget(hwndMain);
        for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(dialog, &press);
        }
        // Any other command id, the context menu's Settings among them.
        WinSendMsg(hwndMain, WM_COMMAND, MPFROMSHORT(MI_SETTINGS), 0);
        // A close would come as a posted message: once everything posted so
        // far has been handled, none came.
        EXPECT_TRUE(gui::waitUntilPostedHandled());
        open = WinIsWindowVisible(hwndMain);
    });
    EXPECT_TRUE(open);
}

TEST_F(MainDialogTest, CloseStoresThePositionInTheUserProfile)
{
    withMainDialog([] {});
    std::ifstream in(dir.file("pm-user-profile.ini"));
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_NE(s.str().find("[Quaverly]\nSettings="), std::string::npos) << s.str();
}

TEST_F(MainDialogTest, FrameCloseEndsTheDialog)
{
    gui::when([] { return hwndMain && WinIsWindowVisible(hwndMain); },
              [] { gui::widget(hwndMain)->close(); });
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, NULLHANDLE, mainDialogProc, NULLHANDLE, DLG_MAIN, nullptr), DID_OK);
}

}  // namespace

namespace {

TEST_F(MainDialogTest, TerminationSignalClosesItLikeClose)
{
    gui::when([] { return hwndMain && WinIsWindowVisible(hwndMain); }, [] { ::raise(SIGTERM); });
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, NULLHANDLE, mainDialogProc, NULLHANDLE, DLG_MAIN, nullptr), DID_OK);
    std::ifstream in(dir.file("pm-user-profile.ini"));
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_NE(s.str().find("Settings="), std::string::npos);
}

}  // namespace
