// Runs the real main dialog modally and a test body inside its loop.
#pragma once

#include "playlist/playlist.h"
#include "resources/resource_ids.h"
#include "shell/main_dialog.h"
#include "support/gui_helpers.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

class MainDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
        hab_ = WinInitialize(0);
        WinCreateMsgQueue(hab_, 0);
        {
            std::lock_guard guard(playlistLock());
            playlist = Playlist{};
        }
        hwndMain = NULLHANDLE;
    }

    // Opens the main dialog, runs body inside its modal loop, then closes it.
    void withMainDialog(std::function<void()> body)
    {
        gui::when([] { return hwndMain && WinIsWindowVisible(hwndMain); }, [body] {
            body();
            WinSendMsg(hwndMain, WM_CLOSE, 0, 0);
        });
        WinDlgBox(HWND_DESKTOP, NULLHANDLE, mainDialogProc, NULLHANDLE, DLG_MAIN, nullptr);
    }

    static bool enabled(ULONG id) { return WinIsWindowEnabled(WinWindowFromID(hwndMain, id)); }

    static std::string text(ULONG id)
    {
        char buffer[512];
        WinQueryDlgItemText(hwndMain, id, sizeof buffer, buffer);
        return buffer;
    }

    static void select(int index)
    {
        WinSendDlgItemMsg(hwndMain, ID_PLAYLISTBOX, LM_SELECTITEM, MPFROMSHORT(USHORT(index)), TRUE);
        gui::pump(5);
    }

    static std::vector<std::string> listItems()
    {
        std::vector<std::string> items;
        int count = int(WinSendDlgItemMsg(hwndMain, ID_PLAYLISTBOX, LM_QUERYITEMCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            char buffer[512];
            WinSendDlgItemMsg(hwndMain, ID_PLAYLISTBOX, LM_QUERYITEMTEXT,
                              MPFROM2SHORT(USHORT(i), sizeof buffer), MPFROMP(buffer));
            items.push_back(buffer);
        }
        return items;
    }

    // Item i of the list box shows the display text of entry i, and no more.
    static void expectListInStep()
    {
        std::vector<std::string> expected;
        for (int i = 0; i < playlist.entryCount; ++i)
            expected.push_back(playlist.displayText(i));
        EXPECT_EQ(listItems(), expected);
    }

    TempDir dir;
    HAB hab_ = 0;
};
