// Add file(s): the main dialog's button, the real file dialog, the playlist.
#include "playlist_gui.h"

#include <cstdio>
#include <filesystem>

namespace {

using namespace playlist_gui;

class AddFilesTest : public MainDialogTest {
protected:
    // Sends the same WM_COMMAND a push-button click on Add file sends, so the tests arrange the
    // file dialog's answer before calling this.
    void pressAddFiles()
    {
        WinSendMsg(hwndMain, WM_COMMAND, MPFROMSHORT(ID_ADDFILES), MPFROM2SHORT(CMDSRC_PUSHBUTTON, 0));
        // Waits for the background reading of the chosen files to end, so the playlist checks that
        // follow see every addition.
        EXPECT_TRUE(readingsOver());
    }
};

TEST_F(AddFilesTest, FilesChosenAtOnceAreAddedInTheDialogsOrder)
{
    for (const char* name : {"one.mp3", "Two.MP3", "three.mp2"})
        writeFile(name, "data");
    // The song-name file maps Two.MP3 to "Second song", so that entry's list item shows the song
    // name while the others show their file names.
    writeFile("quaverly.db", "Two.MP3\r\nSecond song\r\n");
    MessageBoxWatcher boxes;
    withMainDialog([this] {
        // The names are chosen in a different order from the order their files were written; the
        // playlist must follow this order.
        chooseInFileDialog("Add file...", R"("three.mp2" "one.mp3" "Two.MP3")");
        pressAddFiles();
        EXPECT_EQ(fullPaths(), (std::vector<std::string>{dir.file("three.mp2"), dir.file("one.mp3"),
                                                         dir.file("Two.MP3")}));
        // An entry keeps its folder separately from its name, with a trailing slash.
        EXPECT_EQ(playlist.directory[0], dir.path() + "/");
        EXPECT_EQ(listItems(), (std::vector<std::string>{"three.mp2", "one.mp3", "Second song"}));
        EXPECT_TRUE(enabled(ID_PLAYLIST));
    });
    EXPECT_TRUE(boxes.seen().empty());
}

TEST_F(AddFilesTest, AFileGoneAfterChoosingIsLeftOutSilently)
{
    for (const char* name : {"a.mp3", "gone.mp3", "c.mp3"})
        writeFile(name, "data");
    MessageBoxWatcher boxes;
    withMainDialog([this] {
        // The callback removes gone.mp3 after it has been chosen, so the addition finds it missing
        // and must pass over it without a message box.
        chooseInFileDialog("Add file...", R"("a.mp3" "gone.mp3" "c.mp3")",
                           [this] { std::remove(dir.file("gone.mp3").c_str()); });
        pressAddFiles();
        EXPECT_EQ(fullPaths(), (std::vector<std::string>{dir.file("a.mp3"), dir.file("c.mp3")}));
    });
    EXPECT_TRUE(boxes.seen().empty());
}

TEST_F(AddFilesTest, CancelAddsNothing)
{
    withMainDialog([this] {
        // As soon as the dialog shows, it is rejected, as the Cancel button would.
        gui::when([] { return visibleFileDialog("Add file...") != nullptr; },
                  [] { QMetaObject::invokeMethod(visibleFileDialog("Add file..."), "reject"); });
        pressAddFiles();
        EXPECT_EQ(entryCountSnapshot(), 0);
        EXPECT_FALSE(enabled(ID_PLAYLIST));
    });
}

// The dialog proposes names containing MP, whatever their case.
TEST_F(AddFilesTest, TheDialogListsNamesMatchingThePatternWithoutRegardToCase)
{
    for (const char* name : {"a.mp3", "B.MP3", "c.Mp2", "notes.txt"})
        writeFile(name, "data");
    QStringList listed;
    withMainDialog([&] {
        gui::when([] { return visibleFileDialog("Add file...") != nullptr; }, [&] {
            QFileDialog* dialog = visibleFileDialog("Add file...");
            ASSERT_TRUE(dialog);
            auto* view = dialog->findChild<QAbstractItemView*>("listView");
            // The dialog lists the folder in the background, so this waits up to 3000 ms for three
            // rows before reading them.
            gui::waitUntil([&] { return view->model()->rowCount(view->rootIndex()) >= 3; }, 3000);
            for (int i = 0; i < view->model()->rowCount(view->rootIndex()); ++i)
                listed << view->model()->index(i, 0, view->rootIndex()).data().toString();
            QMetaObject::invokeMethod(dialog, "reject");
        });
        pressAddFiles();
    });
    // Sorting is case-sensitive by default, so "B.MP3" sorts before "a.mp3" in the expected list.
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"B.MP3", "a.mp3", "c.Mp2"}));
}

}  // namespace
