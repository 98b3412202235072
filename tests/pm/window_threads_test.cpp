// Window calls made on another thread: they act on the window's own thread,
// and a window destroyed meanwhile is never used after it is freed.
#include "support/gui_helpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

class WindowThreadsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hab_ = WinInitialize(0);
        WinCreateMsgQueue(hab_, 0);
        WinRegisterClass(hab_, "ThreadProbe", probeProc, 0, 0);
    }

    static MRESULT probeProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
    {
        if (msg == WM_TIMER)
            ++timerTicks;
        if (msg == WM_USER)
            return MRESULT(1);
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }

    // Runs call on a thread of its own while this thread serves what it sends.
    static void onOtherThread(const std::function<void()>& call)
    {
        std::atomic<bool> done = false;
        std::thread other([&] {
            call();
            done = true;
        });
        EXPECT_TRUE(gui::waitUntil([&] { return done.load(); }));
        other.join();
    }

    HAB hab_ = 0;
    static inline std::atomic<int> timerTicks = 0;
};

TEST_F(WindowThreadsTest, PositionAndTimerSetOnAnotherThreadTakeEffect)
{
    ULONG flags = FCF_BORDER;
    HWND client = 0;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "ThreadProbe", "probe", 0, 0,
                                    0, &client);
    ASSERT_NE(client, 0u);
    timerTicks = 0;

    onOtherThread([&] {
        WinSetWindowPos(frame, HWND_TOP, 40, 50, 200, 100, SWP_MOVE | SWP_SIZE | SWP_SHOW);
        WinStartTimer(hab_, client, 1, 10);
    });

    SWP swp{};
    ASSERT_TRUE(WinQueryWindowPos(frame, &swp));
    EXPECT_EQ(swp.x, 40);
    EXPECT_EQ(swp.y, 50);
    EXPECT_EQ(swp.cx, 200);
    EXPECT_EQ(swp.cy, 100);
    // A timer made on the wrong thread never fires there.
    EXPECT_TRUE(gui::waitUntil([] { return timerTicks > 2; }));
    WinDestroyWindow(frame);
}

TEST_F(WindowThreadsTest, CallsRacingTheWindowsDestructionNeverTouchAFreedWindow)
{
    std::atomic<HWND> target = 0;
    std::atomic<bool> stop = false;
    std::atomic<int> answered = 0;
    std::atomic<bool> finished = false;
    std::thread caller([&] {
        while (!stop) {
            HWND h = target.load();
            if (WinSendMsg(h, WM_USER, 0, 0))
                ++answered;
            WinPostMsg(h, WM_NULL, 0, 0);
            WinEnableWindow(WinWindowFromID(h, 0x8008), TRUE);
            WinIsWindow(0, h);
        }
        finished = true;
    });
    for (int round = 0; round < 300; ++round) {
        ULONG flags = FCF_BORDER;
        HWND client = 0;
        HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "ThreadProbe", "probe", 0, 0, 0,
                                        &client);
        target = client;
        // A short spin, not a wait: the caller races the window's life on purpose.
        gui::pump(1);
        // Under load the caller may not get a turn within the short pumps:
        // the first window stays until one of its sends has been answered,
        // so the race always runs against a live window at least once.
        if (round == 0) {
            EXPECT_TRUE(gui::waitUntil([&] { return answered.load() > 0; }));
        }
        WinDestroyWindow(frame);  // the caller may be looking the client up right now
        gui::pump(1);  // serves the caller's sends to the gone window, racing it again
    }
    stop = true;
    // Serve the caller's last send before joining it.
    EXPECT_TRUE(gui::waitUntil([&] { return finished.load(); }));
    caller.join();
    EXPECT_GT(answered.load(), 0);  // the race was really run against live windows
    EXPECT_FALSE(WinSendMsg(target.load(), WM_USER, 0, 0));  // gone: no answer
}

}  // namespace
