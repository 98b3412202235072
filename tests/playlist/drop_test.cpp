// Files dragged from a file manager onto the playlist: real Qt drag events
// with text/uri-list data, sent to the list box's viewport.
#include "playlist_gui.h"

#include "platform/pm/drag_drop.h"

#include <QAbstractScrollArea>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <filesystem>

namespace {

using namespace playlist_gui;

// Drag data as a drop from another program brings it: the text/uri-list
// bytes as they came (QMimeData::setData would parse them into QUrls).
class ForeignDragData : public QMimeData {
public:
    explicit ForeignDragData(QByteArray uriList) : uriList_(std::move(uriList)) {}
    QStringList formats() const override { return {QStringLiteral("text/uri-list")}; }
    bool hasFormat(const QString& type) const override { return type == QLatin1String("text/uri-list"); }

protected:
    QVariant retrieveData(const QString& type, QMetaType) const override
    {
        return type == QLatin1String("text/uri-list") ? QVariant(uriList_) : QVariant();
    }

private:
    QByteArray uriList_;
};

class DropTest : public MainDialogTest {
protected:
    QWidget* viewport() const { return static_cast<QAbstractScrollArea*>(gui::widget(hwndList))->viewport(); }

    // Drags the data over the list and drops it; true when the drag was
    // accepted. Waits until the drop has been handled and its files added.
    bool dragAndDrop(QMimeData& data)
    {
        const QPoint at(10, 10);
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &move);
        QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &drop);
        // The drop reaches the window as a posted message once Qt's drop is
        // over; the dropped files are read in the background, then added.
        EXPECT_TRUE(gui::waitUntilPostedHandled());
        return enter.isAccepted() && move.isAccepted() && drop.isAccepted() && readingsOver();
    }

    std::string musicDir() const { return dir.path() + "/music/"; }
};

TEST_F(DropTest, SeveralFilesAreAddedInOrderWithTheirSongNames)
{
    writeFile("quaverly.db", "b.mp3\r\nSong B\r\n");
    withMainDialog([this] {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(musicDir() + "a.mp3")),
                      QUrl::fromLocalFile(QString::fromStdString(musicDir() + "b.mp3")),
                      QUrl::fromLocalFile(QString::fromStdString(musicDir() + "c.mp3"))});
        EXPECT_TRUE(dragAndDrop(data));
        EXPECT_EQ(fullPaths(), (std::vector<std::string>{musicDir() + "a.mp3", musicDir() + "b.mp3",
                                                         musicDir() + "c.mp3"}));
        EXPECT_EQ(playlist.directory[0], musicDir());
        EXPECT_EQ(playlist.fileName[0], "a.mp3");
        EXPECT_EQ(listItems(), (std::vector<std::string>{"a.mp3", "Song B", "c.mp3"}));
        EXPECT_TRUE(enabled(ID_PLAYLIST));
    });
}

TEST_F(DropTest, AnItemThatIsNoFileIsSkippedAndTheItemsAfterItAreAdded)
{
    withMainDialog([this] {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(musicDir() + "a.mp3")),
                      QUrl("https://example.org/stream/b.mp3"),
                      QUrl::fromLocalFile(QString::fromStdString(musicDir() + "c.mp3"))});
        EXPECT_TRUE(dragAndDrop(data));
        EXPECT_EQ(listItems(), (std::vector<std::string>{"a.mp3", "c.mp3"}));
    });
}

TEST_F(DropTest, ADragOfAnythingIsAnsweredAsDroppableAndAddsNothingWithoutFiles)
{
    withMainDialog([this] {
        const MRESULT answer = pm::sendDragMessage(hwndList, DM_DRAGOVER, pm::DragData{});
        EXPECT_EQ(answer, MRESULT(0xBFFF0001));
        QMimeData text;
        text.setText("just some text");
        EXPECT_TRUE(dragAndDrop(text));
        EXPECT_EQ(entryCountSnapshot(), 0);
    });
}

// Names reach the playlist byte for byte: blanks, quotes, a percent sign,
// and bytes that are not UTF-8, as a file manager percent-encodes them.
TEST_F(DropTest, NamesWithBlanksQuotesAndOtherBytesArriveWhole)
{
    writeFile("quaverly.db", "it's a \"song\" 100%.mp3\r\nQuoted\r\n");
    const std::string latin1 = "caf\xE9 #1.mp3";  // not valid UTF-8
    withMainDialog([&] {
        const std::string directory = musicDir() + "my music/";
        auto fileUri = [](const std::string& host, const std::string& path) {
            return "file://" + QByteArray::fromStdString(host) +
                   QByteArray::fromStdString(path).toPercentEncoding("/") + "\r\n";
        };
        ForeignDragData data(fileUri("", directory + "it's a \"song\" 100%.mp3") +
                             fileUri("", directory + latin1) +
                             "# a comment line\r\n" +
                             fileUri("localhost", directory + "\xC3\xBC.mp3"));
        EXPECT_TRUE(dragAndDrop(data));
        ASSERT_EQ(entryCountSnapshot(), 3);
        EXPECT_EQ(playlist.fileName[0], "it's a \"song\" 100%.mp3");
        EXPECT_EQ(playlist.songName[0], "Quoted");
        EXPECT_EQ(playlist.fileName[1], latin1);
        EXPECT_EQ(playlist.fileName[2], "\xC3\xBC.mp3");
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(playlist.directory[size_t(i)], directory);
    });
}

TEST_F(DropTest, FilesThePlaylistCannotKeepAreNamedInOneMessage)
{
    MessageBoxWatcher boxes;
    const std::string longName = std::string(260, 'x') + ".mp3";
    withMainDialog([&] {
        for (int i = 0; i < PLAYLIST_CAPACITY - 1; ++i)
            addEntry("f" + std::to_string(i) + ".mp3", "", "/m/");
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(musicDir() + longName)),
                      QUrl::fromLocalFile(QString::fromStdString(musicDir() + "last.mp3")),
                      QUrl::fromLocalFile(QString::fromStdString(musicDir() + "over.mp3"))});
        EXPECT_TRUE(dragAndDrop(data));
        EXPECT_EQ(entryCountSnapshot(), PLAYLIST_CAPACITY);
        EXPECT_EQ(playlist.fileName[PLAYLIST_CAPACITY - 1], "last.mp3");
    });
    ASSERT_EQ(boxes.seen().size(), 1u);
    const std::string& text = boxes.seen()[0].text;
    EXPECT_NE(text.find(musicDir() + longName), std::string::npos) << text;  // named whole
    EXPECT_NE(text.find(musicDir() + "over.mp3"), std::string::npos) << text;
}

// The path of a dropped file: what stands before the query or the fragment,
// whichever comes first; a NUL in it is refused with the one message about
// names the playlist cannot keep.
TEST_F(DropTest, QueryFragmentAndNulInADroppedUri)
{
    const struct {
        const char* uri;
        const char* fileName;  // nullptr: refused
    } cases[] = {
        {"file:///m/a.mp3", "a.mp3"},
        {"file:///m/a.mp3?x=1", "a.mp3"},
        {"file:///m/a.mp3#t=1", "a.mp3"},
        {"file:///m/a.mp3#t=1?x", "a.mp3"},
        {"file:///m/a.mp3?x#t=1", "a.mp3"},
        {"file:///m/a%23b%3Fc.mp3#f", "a#b?c.mp3"},
        {"file:///m/a%00b.mp3", nullptr},
        {"file:///m/a%0Ab.mp3", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        resetState();
        MessageBoxWatcher boxes;
        withMainDialog([&] {
            ForeignDragData data(QByteArray(c.uri) + "\r\n");
            EXPECT_TRUE(dragAndDrop(data));
            if (c.fileName) {
                ASSERT_EQ(entryCountSnapshot(), 1);
                EXPECT_EQ(playlist.fileName[0], c.fileName);
                EXPECT_EQ(playlist.directory[0], "/m/");
            } else {
                EXPECT_EQ(entryCountSnapshot(), 0);
            }
        });
        ASSERT_EQ(boxes.seen().size(), c.fileName ? 0u : 1u);
        if (!c.fileName) {
            EXPECT_NE(boxes.seen()[0].text.find("hold a line break, a Ctrl-Z or a NUL character"),
                      std::string::npos) << boxes.seen()[0].text;
        }
    }
}

}  // namespace

// A dropped folder adds the audio files in it and its subfolders, in name
// order and at its place among the dropped items; an audio file is known by
// its content type, by name or, without a telling name, by content, and
// playlists (which have audio types too) are passed over. A folder with no
// audio file is told.
TEST_F(DropTest, AFolderAddsItsAudioFilesInNameOrder)
{
    const std::string folder = dir.path() + "/album";
    std::filesystem::create_directories(folder + "/CD 2");
    std::filesystem::create_directories(dir.path() + "/nothing/here");
    for (const char* name : {"b.mp3", "a.ogg", "CD 2/c.flac", "d.wav", "cover.jpg", "notes.txt", "list.m3u",
                             "list.m3u8", "list.pls", "list.xspf"})
        writeFile("album/" + std::string(name), "");
    writeFile("album/no extension", std::string("ID3\x04\0\0\0\0\0\0", 10) + std::string(100, '\0'));
    writeFile("single.mp3", "");
    MessageBoxWatcher boxes;
    withMainDialog([&] {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir.file("single.mp3"))),
                      QUrl::fromLocalFile(QString::fromStdString(folder)),
                      QUrl::fromLocalFile(QString::fromStdString(dir.file("nothing")))});
        EXPECT_TRUE(dragAndDrop(data));
        EXPECT_EQ(fullPaths(), (std::vector<std::string>{dir.file("single.mp3"), folder + "/CD 2/c.flac",
                                                         folder + "/a.ogg", folder + "/b.mp3",
                                                         folder + "/d.wav", folder + "/no extension"}));
    });
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_EQ(boxes.seen()[0].text, "These folders hold no audio files:\n  " + dir.file("nothing") + "\n");
}
