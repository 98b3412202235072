// Where the windows stand at the font size and screen the run has: the list
// box keeps its place in the playlist group box, and top-level windows stay
// inside the screen's available area. The test program runs at 96 dpi and
// again with a 144-dpi font on a 1366 x 768 screen.
#include "support/main_dialog_fixture.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QScreen>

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

}  // namespace

TEST_F(MainDialogTest, TheListBoxKeepsItsPlaceInThePlaylistGroupAtAnyFontSize)
{
    withMainDialog([] {
        const QRect list = gui::widget(hwndList)->geometry();
        const QRect group = gui::item(hwndMain, ID_PLAYLISTGROUP)->geometry();
        EXPECT_TRUE(group.contains(list)) << "list outside its group box";
        for (ULONG id : {ID_PLAYLIST, ID_STOP, ID_RANDOMIZE, ID_EDIT, ID_SETTINGS, ID_FILENAME, ID_SONGNAME})
            EXPECT_FALSE(list.intersects(gui::item(hwndMain, id)->geometry())) << "list covers " << id;
        // In dialog units the list stands where the design put it: (20, 60)
        // to (252, 191), within the rounding of one unit.
        SWP swp;
        WinQueryWindowPos(hwndList, &swp);
        POINTL corners[2] = {{swp.x, swp.y}, {swp.x + swp.cx, swp.y + swp.cy}};
        WinMapDlgPoints(hwndMain, corners, 2, FALSE);
        EXPECT_NEAR(corners[0].x, 20, 1);
        EXPECT_NEAR(corners[0].y, 60, 1);
        EXPECT_NEAR(corners[1].x, 252, 1);
        EXPECT_NEAR(corners[1].y, 191, 1);
    });
}

TEST_F(MainDialogTest, TheMainDialogOpensInsideTheAvailableArea)
{
    withMainDialog([] {
        QWidget* main = gui::widget(hwndMain);
        EXPECT_TRUE(availableArea().contains(outerRect(main)))
            << "dialog at " << main->x() << "," << main->y() << " size " << main->width() << "x"
            << main->height() << " on " << availableArea().width() << "x" << availableArea().height();
    });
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
        gui::pump(5);
        const QRect outer = outerRect(gui::widget(frame));
        const QRect area = availableArea();
        if (c.cx < area.width()) {
            EXPECT_TRUE(area.contains(outer)) << c.x << "," << c.y;
        } else {
            EXPECT_EQ(outer.topLeft(), area.topLeft());
        }
    }
    WinDestroyWindow(frame);
}
