// Start-up and the logo phase on the real windows.
#include "extra/logo_window.h"
#include "platform/gpi/os2_bitmap.h"
#include "platform/resource_table.h"
#include "resources/resource_ids.h"
#include "shell/main_dialog.h"
#include "shell/settings.h"
#include "shell/startup.h"
#include "support/gui_helpers.h"
#include "playlist/playlist_store.h"
#include "support/main_dialog_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QWindow>
#include <QMessageBox>
#include <QMouseEvent>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

void writeIni(const std::string& text)
{
    std::ofstream("quaverly.ini", std::ios::binary) << text;
}

QWidget* logoFrame() { return gui::topLevelTitled("Quaverly"); }

// Runs the logo phase with the delay and calls during(frame) once it shows;
// returns how long the phase took in milliseconds.
qint64 timeLogoPhase(int delayMs, std::function<void(QWidget*)> during = {})
{
    settings.logoDelayMs = delayMs;
    if (during)
        gui::when([] { return logoFrame() != nullptr; }, [during] { during(logoFrame()); });
    QElapsedTimer clock;
    clock.start();
    runLogoPhase();
    return clock.elapsed();
}

// The windows a screen reader finds under the application, by name.
std::vector<std::string> accessibleWindows()
{
    std::vector<std::string> names;
    QAccessibleInterface* app = QAccessible::queryAccessibleInterface(qApp);
    for (int i = 0; app && i < app->childCount(); ++i)
        if (QAccessibleInterface* child = app->child(i))
            names.push_back(child->text(QAccessible::Name).toStdString());
    return names;
}

TEST(Startup, TheLogoLeavesTheAccessibilityTreeWhenItEnds)
{
    TempDir dir;
    std::vector<std::string> during;
    timeLogoPhase(200, [&](QWidget*) { during = accessibleWindows(); });
    EXPECT_EQ(std::count(during.begin(), during.end(), "Quaverly"), 1);
    // Nothing is left of it at once, before any other window's loop runs.
    EXPECT_EQ(accessibleWindows(), std::vector<std::string>{});
    for (QWindow* window : QGuiApplication::topLevelWindows())
        EXPECT_NE(window->title(), "Quaverly") << "a logo window is left";
}

TEST(Startup, LogoFramePositionTruncates)
{
    const struct {
        LONG w, h, x, y;
    } cases[] = {{1024, 768, 317, 317}, {800, 600, 205, 233}, {640, 480, 125, 173}, {390, 134, 0, 0}};
    for (auto c : cases) {
        POINTL p = logoFramePosition(c.w, c.h);
        EXPECT_EQ(p.x, c.x) << c.w;
        EXPECT_EQ(p.y, c.y) << c.h;
    }
}

TEST(Startup, LogoShowsCentredAndEndsAfterItsDelay)
{
    TempDir dir;
    SWP swp{};
    bool sawFrame = false;
    const qint64 took = timeLogoPhase(300, [&](QWidget* frame) {
        sawFrame = true;
        WinQueryWindowPos(pm::hwndOfWidget(frame), &swp);
    });
    EXPECT_TRUE(sawFrame);
    const POINTL expected = logoFramePosition(WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN),
                                              WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN));
    EXPECT_EQ(swp.x, expected.x);
    EXPECT_EQ(swp.y, expected.y);
    EXPECT_EQ(swp.cx, 390);
    EXPECT_EQ(swp.cy, 135);
    EXPECT_GE(took, 300);
    EXPECT_EQ(logoFrame(), nullptr) << "the frame is gone after the phase";
    // The phase's queue is gone; a new one can be made for the main phase.
    EXPECT_NE(WinCreateMsgQueue(WinInitialize(0), 0), 0u);
}

TEST(Startup, LogoIsDrawnUnscaledFromTheClientsLowerLeftCorner)
{
    TempDir dir;
    auto logo = decodeOs2Bitmap(findBitmapResource(BMP_LOGO));
    ASSERT_TRUE(logo);
    ASSERT_EQ(logo->width, 388);
    ASSERT_EQ(logo->height, 136);
    QImage shown;
    timeLogoPhase(200, [&](QWidget* frame) {
        QWidget* client = frame->findChild<QWidget*>();
        ASSERT_NE(client, nullptr);
        shown = client->grab().toImage();
    });
    // A one-pixel border leaves a 388 x 133 client: the bitmap fills its
    // width and its top three rows lie outside.
    ASSERT_EQ(shown.width(), 388);
    ASSERT_EQ(shown.height(), 133);
    for (int y : {0, 60, 132})
        for (int x : {0, 100, 387})
            EXPECT_EQ(shown.pixel(x, y) | 0xFF000000u, logo->pixels[size_t(y + 3) * 388 + size_t(x)])
                << x << "," << y;
}

TEST(Startup, PointerMovementKeepsTheLogo)
{
    TempDir dir;
    const int delay = 200;
    int moves = 0;
    const qint64 took = timeLogoPhase(delay, [&](QWidget* frame) {
        QWidget* client = frame->findChild<QWidget*>();
        ASSERT_NE(client, nullptr);
        // Eight moves 100 ms apart: each restarts the timer.
        for (int i = 0; i < 8; ++i) {
            gui::soon([client, i, &moves] {
                QMouseEvent move(QEvent::MouseMove, QPointF(10 + i, 10), QPointF(10 + i, 10),
                                 Qt::NoButton, Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(client, &move);
                ++moves;
            }, i * 100);
        }
    });
    EXPECT_EQ(moves, 8);
    EXPECT_GE(took, 700 + delay);
}

TEST(Startup, CloseDoesNotEndTheLogo)
{
    TempDir dir;
    bool stillThere = false;
    const qint64 took = timeLogoPhase(300, [&](QWidget* frame) {
        frame->close();
        stillThere = frame->isVisible();
    });
    EXPECT_TRUE(stillThere);
    EXPECT_GE(took, 300);
}

TEST(Startup, MainPhaseUsesTheSettingsFileAsItIsAfterTheLogo)
{
    TempDir dir;
    ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    settings = Settings{};
    writeIni("/first/player\r\n-a\r\n400\r\n");
    // While the logo shows, the file is replaced by one with another player
    // and delay; then the main dialog is closed once it is up.
    gui::when([] { return logoFrame() != nullptr; },
              [] { writeIni("/second/player\r\n-b\r\n0\r\n"); });
    Settings seen;
    bool logoGoneFirst = false;
    gui::when([] { return hwndMain && WinIsWindowVisible(hwndMain); }, [&] {
        seen = settings;
        logoGoneFirst = logoFrame() == nullptr;
        WinSendMsg(hwndMain, WM_CLOSE, 0, 0);
    });
    hwndMain = NULLHANDLE;
    EXPECT_EQ(runQuaverly(), 1);
    EXPECT_EQ(seen.playerPath, "/second/player");
    EXPECT_EQ(seen.playerParams, "-b");
    EXPECT_EQ(seen.logoDelayMs, 400);
    EXPECT_TRUE(logoGoneFirst);
}

// What saves of an earlier run left when it was killed during them is gone
// before the program reads anything: beside the program's own files and
// beside the user profile. A file another program keeps there stays.
TEST(Startup, NewFilesOfSavesCutShortByACrashAreRemoved)
{
    TempDir dir;
    std::filesystem::create_directory("config");
    ::setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
    settings = Settings{};
    writeIni("p\r\n\r\n0\r\n");
    const pid_t ended = ::fork();  // the earlier run, ended
    if (ended == 0)
        ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    const std::string pid = std::to_string(ended);
    const std::vector<std::string> leftovers = {".quaverly.db.saving-" + pid + "-1",
                                                ".quaverly.ini.saving-" + pid + "-2",
                                                "config/.pm-user-profile.ini.saving-" + pid + "-3"};
    for (const std::string& name : leftovers)
        std::ofstream(name) << "partial";
    std::ofstream("config/other.conf") << "kept";

    std::vector<std::string> presentAtTheDialog;
    hwndMain = NULLHANDLE;
    gui::when([] { return hwndMain && WinIsWindowVisible(hwndMain); }, [&] {
        for (const std::string& name : leftovers)
            if (std::filesystem::exists(name))
                presentAtTheDialog.push_back(name);
        WinSendMsg(hwndMain, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(runQuaverly(), 1);
    EXPECT_EQ(presentAtTheDialog, std::vector<std::string>{});
    EXPECT_TRUE(std::filesystem::exists("config/other.conf"));
}

TEST(Startup, NoLogoForADelayOfZeroOrLess)
{
    for (const char* delay : {"0", "-5", "abc"}) {
        SCOPED_TRACE(delay);
        TempDir dir;
        ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
        settings = Settings{};
        writeIni(std::string("p\r\n\r\n") + delay + "\r\n");
        bool logoSeen = false;
        auto* watch = new QTimer(qApp);
        QObject::connect(watch, &QTimer::timeout, [&] { logoSeen |= logoFrame() != nullptr; });
        watch->start(1);
        hwndMain = NULLHANDLE;
        gui::when([] { return hwndMain && WinIsWindowVisible(hwndMain); },
                  [] { WinSendMsg(hwndMain, WM_CLOSE, 0, 0); });
        EXPECT_EQ(runQuaverly(), 1);
        delete watch;
        EXPECT_FALSE(logoSeen);
    }
}

// A termination signal ends the program the way Close does, whatever it
// shows: during the logo the main dialog never opens; with a message box
// open the box closes and the main dialog ends with it.
TEST(Startup, ATerminationSignalDuringTheLogoEndsTheProgram)
{
    TempDir dir;
    writeIni("mpg123\r\n\r\n60000\r\n");
    bool mainDialogShown = false;
    gui::when([] { return logoFrame() != nullptr; }, [] { std::raise(SIGTERM); });
    // Watched while the program runs; a main dialog that came is closed.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (gui::topLevelTitled("Quaverly v0.5") != nullptr) {
            mainDialogShown = true;
            WinSendMsg(hwndMain, WM_CLOSE, 0, 0);
        }
    });
    watch.start(1);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(runQuaverly(), 1);
    watch.stop();
    EXPECT_LT(clock.elapsed(), 30000) << "the logo ran its course";
    // The program has ended: a main dialog could only have come before.
    EXPECT_FALSE(mainDialogShown);
    EXPECT_EQ(logoFrame(), nullptr);
}

class MessageBoxEnd : public MainDialogTest {};

TEST_F(MessageBoxEnd, ATerminationSignalWithAMessageBoxOpenEndsTheProgram)
{
    bool boxClosedByTheSignal = false;
    withMainDialog([&] {
        {
            std::lock_guard guard(settingsLock());
            settings.playerPath = dir.file("no such player");
        }
        addEntry("t0.mp3", "", dir.path() + "/");
        select(0);
        auto box = [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
                    return b;
            return static_cast<QMessageBox*>(nullptr);
        };
        gui::when([&] { return box() != nullptr; }, [] { std::raise(SIGTERM); });
        WinSendMsg(hwndMain, WM_COMMAND, MPFROMSHORT(ID_PLAYFILE), 0);  // shows the error box
        // The box has gone without an answer, and the quit waits for the
        // main dialog's own loop, which ends on it.
        boxClosedByTheSignal = box() == nullptr && pm::quitPending();
    });
    EXPECT_TRUE(boxClosedByTheSignal);
}

}  // namespace
