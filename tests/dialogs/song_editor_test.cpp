// The song editor on the real widgets, opened from the main dialog's Edit
// button: what it shows, what Ok stores where, and what Cancel leaves.
#include "dialog_fixture.h"

#include "playlist/playlist_gui.h"
#include "playlist/playlist_store.h"
#include "support/file_permissions.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

constexpr const char* EDITOR_TITLE = "Editing the song database";
// The editor writes its field's text here, one line ending in CRLF, as soon as it opens on a name
// or the field is typed in. Ok removes it, while Cancel leaves it behind.
constexpr const char* SCRATCH = "quaverly.$$$";
// Pairs of CRLF-ended lines: a file name, then its song name.
constexpr const char* DATABASE = "quaverly.db";

class SongEditorTest : public DialogTest {
protected:
    // Three entries; the middle one is edited, so the list item it changes
    // is the one at its index.
    static void addThreeAndSelectMiddle(const std::string& middleSong)
    {
        addEntry("A.MP3", "Song A", "/music/");
        addEntry("B.MP3", middleSong, "/music/");
        addEntry("C.MP3", "", "/music/");
        // Index 1 is B.MP3, so each test checks playlist.songName[1] and list item 1, with the
        // items on either side left as they were.
        select(1);
    }

    // Every step given here ends by pressing Ok or Cancel, so the editor is closed when withEditor
    // returns.
    static void withEditor(std::function<void(HWND)> step) { withDialog(ID_EDIT, EDITOR_TITLE, step); }

    static void expectListShows(std::vector<std::string> items)
    {
        // The count is asserted first so that listItem is never asked for an item past the end. A
        // failed ASSERT returns from this helper only, and the calling test goes on.
        ASSERT_EQ(int(WinSendDlgItemMsg(hwndMain, ID_PLAYLISTBOX, LM_QUERYITEMCOUNT, 0, 0)), int(items.size()));
        for (size_t i = 0; i < items.size(); ++i)
            EXPECT_EQ(listItem(int(i)), items[i]) << "item " << i;
    }
};

TEST_F(SongEditorTest, OpensShowingTheEntryAndOkWithoutTypingChangesNothing)
{
    const struct {
        std::string song;
        std::string current;
        std::optional<std::string> scratchAtOpening;
    } cases[] = {
        {"", "No songname found in the database", std::nullopt},
        {"Song X", "Song X", "Song X\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.song);
        // The cases share one fixture, so each one starts from a reset state with its own database
        // file.
        resetState();
        const std::string database = "B.MP3\r\nSong X\r\n";
        putFile(DATABASE, database);
        withMainDialog([&] {
            addThreeAndSelectMiddle(c.song);
            withEditor([&](HWND editor) {
                EXPECT_EQ(itemText(editor, ID_SONGDLG_FILENAME), "B.MP3");
                EXPECT_EQ(itemText(editor, ID_SONGDLG_SIZE), "File size: 0 bytes");
                EXPECT_EQ(itemText(editor, ID_SONGDLG_CURRENT), c.current);
                EXPECT_EQ(itemText(editor, ID_SONGDLG_ENTRY), c.song);
                // An entry without a song name writes no scratch file at opening. "Song X" writes
                // "Song X\r\n".
                EXPECT_EQ(fileBytes(SCRATCH), c.scratchAtOpening);
                // While the editor is open, the main dialog is disabled.
                EXPECT_FALSE(WinIsWindowEnabled(hwndMain)) << "the main dialog takes no input";
                press(editor, ID_SONGDLG_OK);
            });
            EXPECT_EQ(playlist.songName[1], c.song);
            // An empty song name shows the file name in the list instead.
            expectListShows({"Song A", c.song.empty() ? "B.MP3" : c.song, "C.MP3"});
        });
        EXPECT_EQ(fileBytes(DATABASE), database);
        EXPECT_FALSE(fileBytes(SCRATCH));
    }
}

TEST_F(SongEditorTest, OkStoresTheTypedNameInEntryDatabaseAndListItem)
{
    putFile(DATABASE, "A.MP3\r\nSong A\r\nB.MP3\r\nOld\r\n");
    withMainDialog([&] {
        addThreeAndSelectMiddle("Old");
        withEditor([&](HWND editor) {
            retype(editor, ID_SONGDLG_ENTRY, "New name");
            // Retyping rewrites the scratch file at once, before Ok.
            EXPECT_EQ(fileBytes(SCRATCH), "New name\r\n");
            press(editor, ID_SONGDLG_OK);
        });
        EXPECT_EQ(playlist.songName[1], "New name");
        expectListShows({"Song A", "New name", "C.MP3"});
        // Storing the name leaves no list item selected, and querySelection returns -1.
        EXPECT_EQ(querySelection(), -1) << "the new item is not selected";
    });
    EXPECT_EQ(fileBytes(DATABASE), "A.MP3\r\nSong A\r\nB.MP3\r\nNew name\r\n");
    EXPECT_FALSE(fileBytes(SCRATCH));
}

TEST_F(SongEditorTest, ClearingTheFieldShowsTheFileNameAndStoresAnEmptySongLine)
{
    putFile(DATABASE, "B.MP3\r\nOld\r\n");
    withMainDialog([&] {
        addThreeAndSelectMiddle("Old");
        withEditor([&](HWND editor) {
            retype(editor, ID_SONGDLG_ENTRY, "");
            press(editor, ID_SONGDLG_OK);
        });
        EXPECT_EQ(playlist.songName[1], "");
        expectListShows({"Song A", "B.MP3", "C.MP3"});
    });
    // A cleared field keeps the entry in the database, with an empty song line after its file
    // name.
    EXPECT_EQ(fileBytes(DATABASE), "B.MP3\r\n\r\n");
}

TEST_F(SongEditorTest, CancelChangesNothingAndLeavesTheTypedTextInTheScratchFile)
{
    putFile(DATABASE, "B.MP3\r\nOld\r\n");
    withMainDialog([&] {
        addThreeAndSelectMiddle("Old");
        withEditor([&](HWND editor) {
            // type appends to the field's text and retype replaces it. " and more" after "Old"
            // gives "Old and more".
            type(editor, ID_SONGDLG_ENTRY, " and more");
            press(editor, ID_SONGDLG_CANCEL);
        });
        EXPECT_EQ(playlist.songName[1], "Old");
        expectListShows({"Song A", "Old", "C.MP3"});
    });
    EXPECT_EQ(fileBytes(DATABASE), "B.MP3\r\nOld\r\n");
    EXPECT_EQ(fileBytes(SCRATCH), "Old and more\r\n");
}

TEST_F(SongEditorTest, WithoutADatabaseTheNameShowsForTheRunAndNothingIsWritten)
{
    withMainDialog([&] {
        addThreeAndSelectMiddle("");
        withEditor([&](HWND editor) {
            type(editor, ID_SONGDLG_ENTRY, "For now");
            press(editor, ID_SONGDLG_OK);
        });
        EXPECT_EQ(playlist.songName[1], "For now");
        expectListShows({"Song A", "For now", "C.MP3"});
    });
    // With no database file, Ok changes only the entry and the list item. Neither the database nor
    // a temporary file is created.
    EXPECT_FALSE(fileBytes(DATABASE));
    EXPECT_FALSE(fileBytes("database.tmp"));
}

// A cancelled editor leaves its text behind; the next editor, opened on an
// entry without a song name, must not store that text by an Ok without typing.
TEST_F(SongEditorTest, AScratchFileLeftByACancelledEditorIsNeverStored)
{
    putFile(DATABASE, "");
    withMainDialog([&] {
        addThreeAndSelectMiddle("");
        withEditor([&](HWND editor) {
            type(editor, ID_SONGDLG_ENTRY, "Meant for B");
            press(editor, ID_SONGDLG_CANCEL);
        });
        ASSERT_EQ(fileBytes(SCRATCH), "Meant for B\r\n");
        select(2);
        withEditor([&](HWND editor) {
            // Opening an editor on an entry without a song name removes the leftover scratch file,
            // so its text cannot reach C.MP3.
            EXPECT_FALSE(fileBytes(SCRATCH));
            press(editor, ID_SONGDLG_OK);
        });
        EXPECT_EQ(playlist.songName[2], "");
        expectListShows({"Song A", "B.MP3", "C.MP3"});
    });
    EXPECT_EQ(fileBytes(DATABASE), "");
}

// What the field holds is what Ok stores: the limit counts the bytes a song
// name may have (99), and a character is never cut in half.
TEST_F(SongEditorTest, TheFieldKeepsWhatOkStores)
{
    const struct {
        QString typed;
        std::string stored;
    } cases[] = {
        {QString(100, 'x'), std::string(99, 'x')},
        {QString(60, QChar(0x00E9)), [] {
             // 60 é of two bytes each would be 120 bytes. Only 49 fit in 99 bytes (98), because a
             // 50th would need bytes 99 and 100, and half a character is dropped.
             std::string s;
             for (int i = 0; i < 49; ++i)
                 s += "\xC3\xA9";  // é: two bytes each, 98 in all
             return s;
         }()},
    };
    for (const auto& c : cases) {
        resetState();
        putFile(DATABASE, "");
        withMainDialog([&] {
            addThreeAndSelectMiddle("");
            withEditor([&](HWND editor) {
                type(editor, ID_SONGDLG_ENTRY, c.typed);
                EXPECT_EQ(itemText(editor, ID_SONGDLG_ENTRY), c.stored);
                press(editor, ID_SONGDLG_OK);
            });
            EXPECT_EQ(playlist.songName[1], c.stored);
        });
        EXPECT_EQ(fileBytes(DATABASE), "B.MP3\r\n" + c.stored + "\r\n");
    }
}

// A name the field cannot hold whole (only a database made by hand has one)
// shows whole above the field and is not cut by an Ok without typing.
TEST_F(SongEditorTest, ALongerNameIsNotCutByOkWithoutTyping)
{
    const std::string longName(150, 'n');
    // 150 bytes is more than the 99 the field holds, so the file gives a name no typed text could.
    putFile(DATABASE, "B.MP3\r\n" + longName + "\r\n");
    withMainDialog([&] {
        addThreeAndSelectMiddle(longName);
        withEditor([&](HWND editor) {
            EXPECT_EQ(itemText(editor, ID_SONGDLG_CURRENT), longName);
            // The field holds the first 99 bytes, but Ok without typing keeps all 150 in the
            // entry, the list and the database.
            EXPECT_EQ(itemText(editor, ID_SONGDLG_ENTRY), longName.substr(0, 99));
            press(editor, ID_SONGDLG_OK);
        });
        EXPECT_EQ(playlist.songName[1], longName);
        expectListShows({"Song A", longName, "C.MP3"});
    });
    EXPECT_EQ(fileBytes(DATABASE), "B.MP3\r\n" + longName + "\r\n");
}

TEST_F(SongEditorTest, EscAndTheFramesCloseLeaveItOpen)
{
    withMainDialog([&] {
        addThreeAndSelectMiddle("");
        withEditor([&](HWND editor) {
            expectEscAndCloseLeaveItOpen(editor, ID_SONGDLG_ENTRY);
            press(editor, ID_SONGDLG_CANCEL);
        });
    });
}

}  // namespace

namespace {

// A song name that cannot be stored is told in an error box, and the database
// stays byte for byte. Permissions hold even as root; the full disk is a
// file size limit (SIGXFSZ ignored), lowered for the Ok only.
TEST_F(SongEditorTest, ANameThatCannotBeStoredIsToldAndTheDatabaseKept)
{
    // fileMode goes on the database and folderMode on the current folder. maxFileSize is the
    // RLIMIT_FSIZE soft limit in bytes. scratchBlocked puts a folder where the scratch file goes.
    const struct {
        const char* name;
        mode_t fileMode;
        mode_t folderMode;
        rlim_t maxFileSize;
        bool scratchBlocked;
        const char* says;
    } cases[] = {
        {"read-only file", 0444, 0755, RLIM_INFINITY, false, "quaverly.db could not be replaced (Permission denied)"},
        {"read-only folder", 0644, 0555, RLIM_INFINITY, false, "quaverly.db could not be replaced (Permission denied)"},
        {"full file system", 0644, 0755, 64, false, "quaverly.db could not be replaced (File too large)"},
        {"scratch file unwritable", 0644, 0755, RLIM_INFINITY, true, "quaverly.$$$ could not be written (Is a directory)"},
    };
    // This is 27 bytes of pairs plus 102 for the long line, 129 in all, so a rewrite of it passes
    // the 64-byte limit and fails with "File too large".
    const std::string database = "A.MP3\r\nSong A\r\nB.MP3\r\nOld\r\n" + std::string(100, 'x') + "\r\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetState();
        putFile(DATABASE, database);
        // A folder at the scratch path makes writing it fail with "Is a directory".
        if (c.scratchBlocked)
            std::filesystem::create_directory(SCRATCH);
        playlist_gui::MessageBoxWatcher boxes;
        withMainDialog([&] {
            addThreeAndSelectMiddle("Old");
            withEditor([&](HWND editor) {
                // The name is typed before the modes and the limit change, so only the Ok meets
                // them.
                retype(editor, ID_SONGDLG_ENTRY, "New name");
                ::chmod(DATABASE, c.fileMode);
                ::chmod(".", c.folderMode);
                // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of ending
                // the process.
                std::signal(SIGXFSZ, SIG_IGN);
                rlimit saved{};
                ::getrlimit(RLIMIT_FSIZE, &saved);
                // Only the soft limit is lowered and the hard limit is kept, so the saved soft
                // limit can be set again after the Ok.
                rlimit lowered{c.maxFileSize, saved.rlim_max};
                ::setrlimit(RLIMIT_FSIZE, &lowered);
                {
                    PermissionsEnforced enforced;
                    press(editor, ID_SONGDLG_OK);
                }
                ::setrlimit(RLIMIT_FSIZE, &saved);
                ::chmod(".", 0755);
                ::chmod(DATABASE, 0644);
            });
        });
        // Each case gives exactly one box, the one raised by the Ok.
        ASSERT_EQ(boxes.seen().size(), 1u);
        EXPECT_EQ(boxes.seen()[0].title, "Error!");
        EXPECT_NE(boxes.seen()[0].text.find("The song name was not stored"), std::string::npos);
        EXPECT_NE(boxes.seen()[0].text.find(c.says), std::string::npos) << boxes.seen()[0].text;
        // The database is byte for byte as it was, whichever way the store failed.
        EXPECT_EQ(fileBytes(DATABASE), database);
        // This removes the folder from the blocked case, or any scratch file, before the next case
        // and the check below.
        std::filesystem::remove_all(SCRATCH);
        // Any name holding ".saving-" left in the folder would be a partly written replacement of
        // the database.
        for (const auto& entry : std::filesystem::directory_iterator("."))
            EXPECT_EQ(entry.path().filename().string().find(".saving-"), std::string::npos)
                << "a new file was left behind: " << entry.path();
    }
}

}  // namespace
