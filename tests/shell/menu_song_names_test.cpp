// Started from the menu, Quaverly keeps song names: its data folder gets a
// song database at the first start, so a name typed in the song editor is
// there again after a restart.
#include "dialogs/dialog_fixture.h"

#include "playlist/playlist_drop.h"
#include "shell/command_line.h"

#include <unistd.h>

namespace {

constexpr const char* EDITOR_TITLE = "Editing the song database";

}  // namespace

class MenuSongNamesTest : public DialogTest {};

TEST_F(MenuSongNamesTest, ANameTypedInTheSongEditorIsKeptAcrossARestart)
{
    const std::string home = dir.path();
    const std::string track = home + "/song.mp3";
    std::ofstream(track) << "x";
    // The start from the menu, as main does it.
    std::string reason;
    const std::string data = desktopDataDirectory((home + "/share").c_str(), home.c_str());
    ASSERT_TRUE(enterDataDirectory(data, reason)) << reason;
    ASSERT_TRUE(ensureSongDatabase(reason)) << reason;

    withMainDialog([&] {
        addFilesAsDropped(hwndMain, {track});
        ASSERT_TRUE(readingsOver());
        ASSERT_EQ(playlist.entryCount, 1);
        select(0);
        withDialog(ID_EDIT, EDITOR_TITLE, [&](HWND editor) {
            retype(editor, ID_SONGDLG_ENTRY, "Typed in the editor");
            press(editor, ID_SONGDLG_OK);
        });
    });
    // A restart: nothing of the run is left but its files.
    resetState();
    withMainDialog([&] {
        addFilesAsDropped(hwndMain, {track});
        ASSERT_TRUE(readingsOver());
        ASSERT_EQ(playlist.entryCount, 1);
        EXPECT_EQ(playlist.songName[0], "Typed in the editor");
        EXPECT_EQ(listItem(0), "Typed in the editor");
    });
    ASSERT_EQ(::chdir(home.c_str()), 0);
}
