// Files named on the command line reach the playlist as dropped files do,
// once the main dialog is up: song names looked up, the same refusals, and
// one message for files that cannot be read.
#include "playlist_gui.h"

#include <filesystem>

using namespace playlist_gui;

namespace {

class CommandLineFilesTest : public MainDialogTest {
protected:
    std::string make(const std::string& name)
    {
        const std::string path = dir.file("music/" + name);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << "audio";
        return path;
    }
};

}  // namespace

TEST_F(CommandLineFilesTest, FilesAreAddedAsDroppedWithTheirSongNamesAndRefusalsAreTold)
{
    writeFile("quaverly.db", "b $(x).mp3\r\nSong B\r\n");
    const std::string quoted = make("it's \"a\" song.mp3");
    const std::string dollar = make("b $(x).mp3");
    const std::string utf8 = make("caf\xc3\xa9 \xe2\x99\xaa.mp3");
    const std::string lineBreak = make("two\nlines.mp3");
    const std::string missing = dir.file("music/gone.mp3");
    setStartupFiles({quoted, missing, dollar, lineBreak, utf8});
    MessageBoxWatcher boxes;
    withMainDialog([] {
        EXPECT_TRUE(gui::waitUntilPostedHandled());
        EXPECT_TRUE(readingsOver());
    });
    EXPECT_EQ(fullPaths(), (std::vector<std::string>{quoted, dollar, utf8}));
    EXPECT_EQ(playlist.songName[1], "Song B");
    // One message for the one addition.
    ASSERT_EQ(boxes.seen().size(), 1u);
    const std::string& text = boxes.seen()[0].text;
    EXPECT_NE(text.find("missing or cannot be read"), std::string::npos) << text;
    EXPECT_NE(text.find(missing), std::string::npos);
    EXPECT_NE(text.find("line break"), std::string::npos) << text;
}

// A folder stands for the audio files in it and its subfolders, in name
// order; other files and playlists in it are passed over, and a folder with
// no audio file is told.
TEST_F(CommandLineFilesTest, AFolderAddsItsAudioFilesInNameOrderAndAnEmptyOneIsTold)
{
    const std::string b = make("b.mp3");
    const std::string a = make("a.mp3");
    const std::string inSub = make("sub/c.mp3");
    const std::string afterSub = make("t.mp3");
    make("notes.txt");
    make("list.m3u");
    make("list.pls");
    const std::string empty = dir.file("empty");
    std::filesystem::create_directories(empty + "/deeper");
    std::ofstream(empty + "/deeper/readme.txt") << "no audio";
    setStartupFiles({dir.file("music"), empty});
    MessageBoxWatcher boxes;
    withMainDialog([] {
        EXPECT_TRUE(gui::waitUntilPostedHandled());
        EXPECT_TRUE(readingsOver());
    });
    EXPECT_EQ(fullPaths(), (std::vector<std::string>{a, b, inSub, afterSub}));
    ASSERT_EQ(boxes.seen().size(), 1u);
    const std::string& text = boxes.seen()[0].text;
    EXPECT_NE(text.find("These folders hold no audio files:\n  " + empty + "\n"), std::string::npos) << text;
}

TEST_F(CommandLineFilesTest, MoreFilesThanThePlaylistHoldsFillItAndTheRestAreNamed)
{
    std::vector<std::string> files;
    for (int i = 0; i < 105; ++i)
        files.push_back(make("t" + std::to_string(i) + ".mp3"));
    setStartupFiles(files);
    MessageBoxWatcher boxes;
    withMainDialog([] {
        EXPECT_TRUE(gui::waitUntilPostedHandled());
        EXPECT_TRUE(readingsOver());
        EXPECT_TRUE(enabled(ID_PLAYLIST));
    });
    EXPECT_EQ(playlist.entryCount, PLAYLIST_CAPACITY);
    ASSERT_EQ(boxes.seen().size(), 1u);
    const std::string& text = boxes.seen()[0].text;
    EXPECT_NE(text.find("full"), std::string::npos) << text;
    for (int i = 100; i < 105; ++i)
        EXPECT_NE(text.find("t" + std::to_string(i) + ".mp3"), std::string::npos) << i;
    EXPECT_EQ(text.find("t99.mp3"), std::string::npos);
}

TEST_F(CommandLineFilesTest, WithoutFilesTheListStartsEmptyAndNothingIsShown)
{
    setStartupFiles({});
    MessageBoxWatcher boxes;
    withMainDialog([] { EXPECT_TRUE(gui::waitUntilPostedHandled()); });
    EXPECT_EQ(playlist.entryCount, 0);
    EXPECT_TRUE(boxes.seen().empty());
}

// A playlist file a file manager opens Quaverly with, or hands to the one
// that runs, adds the entries it lists at the end, as a drop of those files
// would; it never becomes an entry itself.
TEST_F(CommandLineFilesTest, APlaylistFileAddsItsEntriesAtTheEnd)
{
    const std::string a = make("a.mp3");
    const std::string b = make("b.mp3");
    const std::string c = make("c.mp3");
    writeFile("music/list.m3u8", "#EXTM3U\n#EXTINF:3,Artist - B\nb.mp3\n" + c + "\n");
    writeFile("music/list.xspf",
              "<?xml version=\"1.0\"?><playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\"><trackList>"
              "<track><location>file://" + a + "</location></track></trackList></playlist>");
    setStartupFiles({a, dir.file("music/list.m3u8")});
    MessageBoxWatcher boxes;
    withMainDialog([&] {
        EXPECT_TRUE(gui::waitUntil([] { return playlist.entryCount == 3; }));
        addHandedOverFiles({dir.file("music/list.xspf")}, false);
        EXPECT_TRUE(gui::waitUntil([] { return playlist.entryCount == 4; }));
    });
    EXPECT_EQ(fullPaths(), (std::vector<std::string>{a, b, c, a}));
    EXPECT_TRUE(boxes.seen().empty());
}
