// Entries that read alike are told apart in the real list box: each item
// shows its track's length at its right edge once known, and its full path
// as its tooltip. Ctrl+O and Ctrl+S open Load list and Save list from the
// list and from the rest of the main dialog.
#include "playlist/playlist_store.h"
#include "playlist/tag_names.h"
#include "support/main_dialog_fixture.h"
#include "support/mp3_maker.h"

#include <QFileDialog>
#include <QListWidget>
#include <QTest>

namespace {

class ListItemDetailsTest : public MainDialogTest {
protected:
    static QListWidget* listWidget() { return qobject_cast<QListWidget*>(gui::widget(hwndList)); }
    static QString rightText(int index)
    {
        return listWidget()->item(index)->data(Qt::UserRole + 1).toString();
    }
    static QString tooltip(int index) { return listWidget()->item(index)->toolTip(); }
};

TEST_F(ListItemDetailsTest, SameNamesAreToldApartByLengthAndPath)
{
    const std::string wav = dir.file("tone.wav");
    mp3::writeWav(wav, 3.2);
    for (const char* folder : {"one", "two"})
        std::filesystem::create_directory(dir.file(folder));
    ASSERT_TRUE(mp3::encode(wav, dir.file("one/song.mp3"), {"-b", "128"}));
    std::ofstream(dir.file("two/song.mp3")) << "no audio, so no length";
    withMainDialog([&] {
        addEntry("song.mp3", "", dir.file("one/"));
        addEntry("song.mp3", "", dir.file("two/"));
        EXPECT_EQ(listItems(), (std::vector<std::string>{"song.mp3", "song.mp3"}));
        EXPECT_EQ(tooltip(0).toStdString(), dir.file("one/song.mp3"));
        EXPECT_EQ(tooltip(1).toStdString(), dir.file("two/song.mp3"));
        EXPECT_TRUE(gui::waitUntil([] { return rightText(0) == "0:03"; })) << rightText(0).toStdString();
        EXPECT_EQ(rightText(1), "");
        // The text and its length both fit in the item's width.
        QListWidget* list = listWidget();
        const QRect row = list->visualItemRect(list->item(0));
        EXPECT_LT(list->fontMetrics().horizontalAdvance("song.mp3  0:03"), row.width());
    });
}

TEST_F(ListItemDetailsTest, CtrlOAndCtrlSOpenLoadListAndSaveList)
{
    withMainDialog([&] {
        addEntry("a.mp3", "", dir.path() + "/");
        for (QWidget* start : {gui::widget(hwndList), gui::item(hwndMain, ID_PLAYLIST)}) {
            for (auto [key, title] : {std::pair{Qt::Key_O, "Load a playlist"}, std::pair{Qt::Key_S, "Save a playlist"}}) {
                std::string seen;
                gui::when([] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr; },
                          [&seen] {
                              QWidget* box = QApplication::activeModalWidget();
                              seen = box->windowTitle().toStdString();
                              box->close();
                          });
                // Back to the main dialog, as after the user closed the last box.
                start->window()->activateWindow();
                ASSERT_TRUE(gui::waitUntil([start] { return start->window()->isActiveWindow(); }));
                start->setFocus();
                QTest::keyClick(start, key, Qt::ControlModifier);
                EXPECT_TRUE(gui::waitUntil([&] { return !seen.empty(); })) << title << " from " << start->metaObject()->className();
                EXPECT_NE(seen.find(title), std::string::npos) << seen;
            }
        }
    });
}

}  // namespace
