// Tag names on the real widgets: list items of entries without a song name
// take the tags' "Artist – Title" once the background reader has read them,
// a stored song name wins, the database never gets a tag on its own, and the
// song editor offers the tag name, which Ok stores and Cancel does not; a
// file whose tag holds a 16 MB frame is added and clicked without the window
// ever stopping to answer.
#include "dialogs/dialog_fixture.h"
#include "facts/id3v2_builder.h"
#include "facts/sample_tracks.h"

#include "facts/track_facts_reader.h"
#include "playlist/file_entry.h"
#include "playlist/playlist_store.h"
#include "playlist/shown_name.h"
#include "player/one_line.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {

constexpr const char* EDITOR_TITLE = "Editing the song database";
constexpr const char* DATABASE = "quaverly.db";
const std::string MORNING = "Quaverly Band \u2013 Morning Tone";

// Counts the paints of a widget and of the widgets inside it.
struct PaintsSeen : QObject {
    explicit PaintsSeen(QWidget* watched) : target(watched) { qApp->installEventFilter(this); }
    ~PaintsSeen() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* painted = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Paint && painted && (painted == target || target->isAncestorOf(painted)))
            ++count;
        return false;
    }
    QWidget* target;
    int count = 0;
};

class TagNamesTest : public DialogTest {
protected:
    static void addTracks(const std::vector<std::string>& names)
    {
        std::vector<FileToAdd> files;
        for (const std::string& name : names)
            files.push_back({SampleTracks::dir() + "/", name});
        EntryRefusals refusals;
        addFileEntries(files, refusals);
        EXPECT_TRUE(refusals.empty());
    }

    static bool listShows(const std::vector<std::string>& items) { return listItems() == items; }

    static void withEditor(std::function<void(HWND)> step) { withDialog(ID_EDIT, EDITOR_TITLE, step); }
};

TEST_F(TagNamesTest, EntriesWithoutASongNameShowTheirTagNames)
{
    const std::string database = "id3v1.mp3\r\nStored Name\r\n";
    putFile(DATABASE, database);
    withMainDialog([&] {
        addTracks({"id3v2.mp3", "title-only.mp3", "untagged.mp3", "id3v1.mp3", "text.mp3"});
        const std::vector<std::string> expected{MORNING, "Just A Title", "untagged.mp3", "Stored Name", "text.mp3"};
        EXPECT_TRUE(gui::waitUntil([&] { return listShows(expected); }, 10000))
            << "the list shows " << testing::PrintToString(listItems());
        for (int i = 0; i < playlist.entryCount; ++i)
            EXPECT_EQ(shownName(playlist.entry(i)), expected[size_t(i)]) << "what others read, entry " << i;
        EXPECT_EQ(playlist.songName[0], "") << "the tag name stays out of the entry";

        // Items made anew keep the names.
        randomizeListWithSeed(7);
        std::vector<std::string> shown;
        for (int i = 0; i < playlist.entryCount; ++i)
            shown.push_back(shownName(playlist.entry(i)));
        EXPECT_EQ(listItems(), shown);
        EXPECT_NE(std::find(shown.begin(), shown.end(), MORNING), shown.end());
    });
    EXPECT_EQ(fileBytes(DATABASE), database) << "no tag goes into the database on its own";
}

TEST_F(TagNamesTest, TheSongEditorOffersTheTagNameAndOnlyOkStoresIt)
{
    const std::string database = "OTHER.MP3\r\nOther\r\n";
    putFile(DATABASE, database);
    withMainDialog([&] {
        addTracks({"id3v2.mp3", "id3v1.mp3"});
        ASSERT_TRUE(gui::waitUntil([&] { return listShows({MORNING, "Tagger \u2013 Old Style"}); }, 10000));
        select(0);
        withEditor([&](HWND editor) {
            EXPECT_EQ(itemText(editor, ID_SONGDLG_CURRENT), "No songname found in the database");
            EXPECT_EQ(itemText(editor, ID_SONGDLG_ENTRY), MORNING);
            press(editor, ID_SONGDLG_CANCEL);
        });
        EXPECT_EQ(playlist.songName[0], "");
        EXPECT_EQ(fileBytes(DATABASE), database) << "Cancel stores nothing";

        select(0);
        withEditor([&](HWND editor) { press(editor, ID_SONGDLG_OK); });
        EXPECT_EQ(playlist.songName[0], MORNING);
        EXPECT_EQ(listItem(0), MORNING);
    });
    EXPECT_EQ(fileBytes(DATABASE), database + "id3v2.mp3\r\n" + MORNING + "\r\n");
}

TEST_F(TagNamesTest, ANameInTheDatabaseWinsAndClearingItShowsTheTagName)
{
    putFile(DATABASE, "id3v2.mp3\r\nMy Own Name\r\n");
    withMainDialog([&] {
        addTracks({"id3v2.mp3"});
        select(0);
        withEditor([&](HWND editor) {
            EXPECT_EQ(itemText(editor, ID_SONGDLG_CURRENT), "My Own Name");
            EXPECT_EQ(itemText(editor, ID_SONGDLG_ENTRY), "My Own Name");
            press(editor, ID_SONGDLG_CANCEL);
        });
        // Once the reader is done and its notice handled, the stored name stays.
        ASSERT_TRUE(trackFactsReader().waitUntilIdle(std::chrono::seconds(10)));
        ASSERT_TRUE(gui::waitUntilPostedHandled());
        EXPECT_EQ(listItems(), std::vector<std::string>{"My Own Name"});

        select(0);
        withEditor([&](HWND editor) {
            retype(editor, ID_SONGDLG_ENTRY, "");
            press(editor, ID_SONGDLG_OK);
        });
        EXPECT_EQ(listItems(), std::vector<std::string>{MORNING});
    });
    EXPECT_EQ(fileBytes(DATABASE), "id3v2.mp3\r\n\r\n");
}

TEST_F(TagNamesTest, AFileWithA16MBTagFrameIsAddedAndClickedWhileTheWindowAnswers)
{
    // A title of 16 MB: TagLib would read the frame whole, and a list item
    // or status line that long takes the window seconds to lay out.
    id3test::writeFile(SampleTracks::path("huge-title.mp3"),
                       id3test::Tag{4, 0, "",
                                    {{"TIT2", id3test::text(0, "Huge Title "), 0, 16 * 1024 * 1024, 'A'},
                                     {"TPE1", id3test::text(0, "Big Tag Band")}}},
                       SampleTracks::bytes("untagged.mp3"));
    withMainDialog([&] {
        // The longest time the window's loop went without turning.
        QElapsedTimer sinceTurn;
        qint64 longestStall = 0;
        QTimer turns;
        QObject::connect(&turns, &QTimer::timeout, [&] {
            longestStall = std::max(longestStall, sinceTurn.restart());
        });
        sinceTurn.start();
        turns.start(5);

        addTracks({"huge-title.mp3"});
        const std::string title = cutToCharacters("Huge Title " + std::string(1024, 'A'), TAG_TEXT_CHARACTERS);
        const std::string name = "Big Tag Band \u2013 " + title;
        auto item = [] {
            std::vector<char> text(8192);
            WinSendDlgItemMsg(hwndMain, ID_PLAYLISTBOX, LM_QUERYITEMTEXT, MPFROM2SHORT(0, USHORT(text.size())),
                              MPFROMP(text.data()));
            return std::string(text.data());
        };
        EXPECT_TRUE(gui::waitUntil([&] { return item() == name; }, 10000))
            << "the list shows " << item().size() << " bytes";
        // The click is answered once the list has been painted with it: the
        // item's text is laid out then.
        QWidget* list = gui::item(hwndMain, ID_PLAYLISTBOX);
        PaintsSeen paints(list);
        select(0);
        EXPECT_EQ(text(ID_FILENAME), "huge-title.mp3");
        EXPECT_TRUE(gui::waitUntil([&] { return paints.count > 0; }, 10000)) << "the list was not painted";
        turns.stop();
        longestStall = std::max(longestStall, sinceTurn.elapsed());
        // Generous: reading the tag whole stalled the window for seconds.
        EXPECT_LT(longestStall, 1000) << "ms without an answer";
    });
}

}  // namespace
