// Runs the real main dialog modally, in a fresh directory with an empty
// playlist and the initial settings, and a test body inside its loop.
#pragma once

#include "playlist/list_reading.h"
#include "playlist/playlist.h"
#include "resources/resource_ids.h"
#include "shell/main_dialog.h"
#include "shell/settings.h"
#include "support/gui_helpers.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

class MainDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);  // the user profile stays here
        hab = WinInitialize(0);
        hmq = WinCreateMsgQueue(hab, 0);
        resetState();
    }

    // An empty playlist and the settings' initial values, as at a start.
    static void resetState()
    {
        {
            std::lock_guard guard(playlistLock());
            playlist = Playlist{};
        }
        {
            std::lock_guard guard(settingsLock());
            settings = Settings{};
        }
        hwndMain = NULLHANDLE;
        hwndList = NULLHANDLE;
    }

    void TearDown() override { WinDestroyMsgQueue(hmq); }

    // Opens the main dialog, runs body inside its modal loop, then closes it.
    static void withMainDialog(std::function<void()> body)
    {
        gui::when([] { return hwndMain && WinIsWindowVisible(hwndMain); }, [body] {
            body();
            WinSendMsg(hwndMain, WM_CLOSE, 0, 0);
        });
        WinDlgBox(HWND_DESKTOP, NULLHANDLE, mainDialogProc, NULLHANDLE, DLG_MAIN, nullptr);
    }

    // Waits until every list, folder or file addition asked for has been
    // read and added (they are read in the background); false on time-out.
    static bool readingsOver() { return gui::waitUntil(listReadingIdle, 30000); }

    static bool enabled(ULONG id) { return WinIsWindowEnabled(WinWindowFromID(hwndMain, id)) != FALSE; }

    static std::string text(ULONG id)
    {
        char buffer[512];
        WinQueryDlgItemText(hwndMain, id, sizeof buffer, buffer);
        return buffer;
    }

    // Selects the item as a user's click does: the main dialog is told.
    static void select(int index)
    {
        WinSendDlgItemMsg(hwndMain, ID_PLAYLISTBOX, LM_SELECTITEM, MPFROMSHORT(USHORT(index)), TRUE);
        EXPECT_TRUE(gui::waitUntilPostedHandled());
    }

    static std::string listItem(int index)
    {
        char buffer[1024] = "";
        WinSendDlgItemMsg(hwndMain, ID_PLAYLISTBOX, LM_QUERYITEMTEXT,
                          MPFROM2SHORT(USHORT(index), sizeof buffer), MPFROMP(buffer));
        return buffer;
    }

    static std::vector<std::string> listItems()
    {
        std::vector<std::string> items;
        const int count = int(WinSendDlgItemMsg(hwndMain, ID_PLAYLISTBOX, LM_QUERYITEMCOUNT, 0, 0));
        for (int i = 0; i < count; ++i)
            items.push_back(listItem(i));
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

    static std::vector<std::string> fullPaths()
    {
        std::vector<std::string> paths;
        for (int i = 0; i < playlist.entryCount; ++i)
            paths.push_back(playlist.entry(i).fullPath());
        return paths;
    }

    void writeFile(const std::string& name, const std::string& bytes)
    {
        std::ofstream(dir.file(name), std::ios::binary) << bytes;
    }

    TempDir dir;
    HAB hab = 0;
    HMQ hmq = 0;
};
