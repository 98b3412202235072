// Where the windows stand at the font size and screen the run has: every
// control of every dialog stays on the screen, the list box keeps its place
// in the playlist group box below the group's title, the play modes stand
// in the time row clear of the other controls, and top-level windows
// stay inside the screen's available area. The test program runs at 96 dpi
// and again on 1366 x 768 and 1024 x 768 screens at 96, 144 and 192 dpi
// (the font alone grows; see CMakeLists.txt).
#include "dialogs/dialog_fixture.h"
#include "playlist/playlist_store.h"
#include "shell/play_mode_indicator.h"
#include "support/main_dialog_fixture.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>
#include <string>

namespace {

QRect availableArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// The window with its frame; without a window manager there is none.
QRect outerRect(QWidget* window)
{
    return window->frameGeometry();
}

QRect globalRect(QWidget* w)
{
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

// Every shown control of the dialog, and the dialog itself, on the screen.
void expectAllInsideTheArea(HWND dialog)
{
    QWidget* window = gui::widget(dialog);
    ASSERT_TRUE(window);
    const QRect area = availableArea();
    EXPECT_TRUE(area.contains(outerRect(window)))
        << window->windowTitle().toStdString() << " at " << window->x() << "," << window->y()
        << " size " << window->width() << "x" << window->height() << " on " << area.width() << "x"
        << area.height();
    int controls = 0;
    for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isVisibleTo(window))
            continue;
        ++controls;
        EXPECT_TRUE(area.contains(globalRect(child)))
            << window->windowTitle().toStdString() << ": control " << pm::findWindow(pm::hwndOfWidget(child))->id
            << " beyond the screen";
        EXPECT_TRUE(window->rect().contains(child->geometry()))
            << "control " << pm::findWindow(pm::hwndOfWidget(child))->id << " outside its dialog";
    }
    EXPECT_GT(controls, 3);
}

}  // namespace

TEST_F(MainDialogTest, TheListBoxKeepsItsPlaceInThePlaylistGroupBelowItsTitleAtAnyFontSize)
{
    withMainDialog([] {
        const QRect list = gui::widget(hwndList)->geometry();
        auto* group = qobject_cast<QGroupBox*>(gui::item(hwndMain, ID_PLAYLISTGROUP));
        ASSERT_TRUE(group);
        EXPECT_TRUE(group->geometry().contains(list)) << "list outside its group box";
        for (ULONG id : {ID_PLAYLIST, ID_STOP, ID_RANDOMIZE, ID_EDIT, ID_SETTINGS, ID_FILENAME, ID_SONGNAME})
            EXPECT_FALSE(list.intersects(gui::item(hwndMain, id)->geometry())) << "list covers " << id;
        // The title's text takes its font's height at the group's top edge.
        const int titleBottom = group->y() + QFontMetrics(group->font()).height();
        EXPECT_GE(list.top(), titleBottom) << "the list box covers the group's title";
        // In dialog units the list stands where the design put it: (20, 74)
        // to (252, 205) within the rounding of one unit, its top lowered
        // only as far as the title needs.
        SWP swp;
        WinQueryWindowPos(hwndList, &swp);
        POINTL corners[2] = {{swp.x, swp.y}, {swp.x + swp.cx, swp.y + swp.cy}};
        WinMapDlgPoints(hwndMain, corners, 2, FALSE);
        EXPECT_NEAR(corners[0].x, 20, 1);
        EXPECT_NEAR(corners[0].y, 74, 1);
        EXPECT_NEAR(corners[1].x, 252, 1);
        EXPECT_LE(corners[1].y, 205);
        EXPECT_GE(corners[1].y, 194) << "the list lost more than the title needs";
    });
}

TEST_F(MainDialogTest, ThePlayModesStandInTheTimeRowClearOfTheOtherControlsAtAnyFontSize)
{
    withMainDialog([] {
        QWidget* indicator = gui::item(hwndMain, ID_PLAYMODES);
        ASSERT_TRUE(indicator);
        const QRect at = indicator->geometry();
        for (ULONG id : {ID_ELAPSED, ID_POSITION, ID_LENGTH, ID_VOLUME, ID_STATUS, ID_STATUSGROUP, ID_PLAYLIST,
                         ID_PLAYFILE, ID_EDIT, ID_ADDFILES, ID_SETTINGS, ID_REMOVE})
            EXPECT_FALSE(at.intersects(gui::item(hwndMain, id)->geometry())) << "the play modes cover " << id;
        EXPECT_TRUE(gui::widget(hwndMain)->rect().contains(at));
        // The most it shows, whole in its font.
        const QString most = QString::fromStdString(playModeSymbols(LoopMode::Track, true));
        EXPECT_LE(QFontMetrics(indicator->font()).horizontalAdvance(most), at.width())
            << "the play modes are cut at " << at.width() << " pixels";
    });
}

TEST_F(MainDialogTest, TheMainDialogOpensInsideTheAvailableArea)
{
    withMainDialog([] { expectAllInsideTheArea(hwndMain); });
}

namespace {

// The main dialog laid out as its template says: the size in dialog units,
// the system's dialog font and the templates' fonts, a button's place.
void expectLaidOutAsTheTemplateSays()
{
    QWidget* main = gui::widget(hwndMain);
    EXPECT_EQ(main->size(), QSize(pm::dialogUnitsToPixelsX(270), pm::dialogUnitsToPixelsY(239)));
    EXPECT_EQ(main->font().pointSize(), pm::dialogFont().pointSize());
    EXPECT_EQ(gui::item(hwndMain, ID_STATUS)->font().pointSize(), 9);
    EXPECT_EQ(gui::item(hwndMain, ID_FILENAME)->font().pointSize(), 12);
    SWP swp;
    WinQueryWindowPos(WinWindowFromID(hwndMain, ID_SETTINGS), &swp);
    EXPECT_EQ(swp.x, pm::dialogUnitsToPixelsX(203));
    EXPECT_EQ(swp.y, pm::dialogUnitsToPixelsY(47));
}

// Too large for the screen at the run's font: laid out with smaller dialog
// units and fonts, all in proportion.
void expectLaidOutSmallerInProportion()
{
    QWidget* main = gui::widget(hwndMain);
    EXPECT_LT(main->height(), pm::dialogUnitsToPixelsY(239));
    EXPECT_LT(gui::item(hwndMain, ID_STATUS)->font().pointSizeF(), 9);
    // The buttons keep their places in dialog units.
    SWP swp;
    WinQueryWindowPos(WinWindowFromID(hwndMain, ID_SETTINGS), &swp);
    POINTL corner{swp.x, swp.y};
    WinMapDlgPoints(hwndMain, &corner, 1, FALSE);
    EXPECT_NEAR(corner.x, 203, 1);
    EXPECT_NEAR(corner.y, 47, 1);
}

}  // namespace

// Each screen row of the run says which layout it expects
// (QUAVERLY_EXPECTED_LAYOUT, see CMakeLists.txt; the run on the default
// screen at 96 dpi expects the template's): a screen whose dialog moves
// from fitting to too large, or back, fails here.
TEST_F(MainDialogTest, TheMainDialogIsLaidOutAsTheScreenRowExpects)
{
    const char* row = std::getenv("QUAVERLY_EXPECTED_LAYOUT");
    const std::string expected = row ? row : "template";
    ASSERT_TRUE(expected == "template" || expected == "smaller") << expected;
    // Whether it fits counts the window frame too, which only the window
    // layer knows: the row's expectation decides, the sizes are for a reader.
    SCOPED_TRACE(::testing::Message() << "the template's main dialog is " << pm::dialogUnitsToPixelsY(239)
                                      << " pixels high on a " << availableArea().height() << "-pixel area at "
                                      << QGuiApplication::primaryScreen()->logicalDotsPerInchY() << " dpi");
    const bool fits = expected == "template";
    withMainDialog([&] {
        if (fits)
            expectLaidOutAsTheTemplateSays();
        else
            expectLaidOutSmallerInProportion();
    });
}

class DialogGeometryTest : public DialogTest {};

TEST_F(DialogGeometryTest, EveryControlOfTheOwnedDialogsLiesOnTheScreen)
{
    struct Case {
        ULONG command;
        const char* title;
    } cases[] = {{ID_SETTINGS, "Settings..."}, {ID_EDIT, "Editing the song database"}};
    for (const Case& c : cases) {
        resetState();
        withMainDialog([&] {
            addEntry("track.mp3", "", dir.path() + "/");
            select(0);
            withDialog(c.command, c.title, [](HWND dialog) {
                expectAllInsideTheArea(dialog);
                WinDismissDlg(dialog, DID_CANCEL);
            });
        });
    }
}

TEST_F(MainDialogTest, AWindowPlacedBeyondTheAvailableAreaIsPulledInside)
{
    ULONG flags = FCF_TITLEBAR | FCF_TASKLIST;
    HWND client = NULLHANDLE;
    const HWND frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "", "beyond", 0, NULLHANDLE, 0, &client);
    const LONG w = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), h = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    struct Case {
        LONG x, y, cx, cy;
    } cases[] = {
        {w - 50, 100, 300, 200},      // past the right edge
        {-400, -300, 300, 200},       // below and left of the screen
        {100, h - 20, 300, 200},      // its title bar above the top
        {0, 0, w + 200, h + 200},     // larger than the area: the corner stays reachable
    };
    for (const Case& c : cases) {
        WinSetWindowPos(frame, HWND_TOP, c.x, c.y, c.cx, c.cy, SWP_MOVE | SWP_SIZE | SWP_SHOW);
        const QRect area = availableArea();
        auto pulledInside = [&] {
            const QRect outer = outerRect(gui::widget(frame));
            return c.cx < area.width() ? area.contains(outer) : outer.topLeft() == area.topLeft();
        };
        EXPECT_TRUE(gui::waitUntil(pulledInside)) << c.x << "," << c.y << ": at "
                                                  << outerRect(gui::widget(frame)).x() << ","
                                                  << outerRect(gui::widget(frame)).y();
    }
    WinDestroyWindow(frame);
}
