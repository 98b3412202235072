// Storing an edited song name apart from the dialog: which entry it reaches
// when the playlist changed while the editor was open.
#include "playlist/playlist.h"
#include "songdb/song_edit.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

class SongEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::lock_guard guard(playlistLock());
        playlist = Playlist{};
        appendToTables(playlist, "A.MP3", "", "/music/");
        appendToTables(playlist, "B.MP3", "Old", "/music/");
        std::ofstream("quaverly.db", std::ios::binary) << "B.MP3\r\nOld\r\n";
    }

    static std::string database()
    {
        std::ifstream in("quaverly.db", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    TempDir dir;
};

TEST_F(SongEditTest, StoresInTheEntryAndTheDatabase)
{
    EXPECT_EQ(storeSongName(songEditTargetAt(1), "New"), SongEdit::EntryChanged);
    EXPECT_EQ(playlist.songName[1], "New");
    EXPECT_EQ(database(), "B.MP3\r\nNew\r\n");
}

TEST_F(SongEditTest, TheSameNameStoresNothing)
{
    EXPECT_EQ(storeSongName(songEditTargetAt(1), "Old"), SongEdit::Unchanged);
    EXPECT_EQ(database(), "B.MP3\r\nOld\r\n");
}

// The slot the editor opened on now holds another file: that file's entry
// keeps its name, and the database still gets the name for the file shown.
TEST_F(SongEditTest, AMovedEntryIsLeftAloneButTheDatabaseIsUpdated)
{
    const SongEditTarget target = songEditTargetAt(1);
    removeFromTables(playlist, 0);  // B.MP3 moves to slot 0 and C.MP3 takes slot 1
    appendToTables(playlist, "C.MP3", "", "/music/");
    EXPECT_EQ(storeSongName(target, "New"), SongEdit::DatabaseOnly);
    EXPECT_EQ(playlist.songName[0], "Old");
    EXPECT_EQ(playlist.songName[1], "");
    EXPECT_EQ(database(), "B.MP3\r\nNew\r\n");
}

TEST_F(SongEditTest, NoEntryStoresNothing)
{
    const SongEditTarget target = songEditTargetAt(5);
    EXPECT_EQ(target.index, -1);
    EXPECT_EQ(storeSongName(target, "New"), SongEdit::Unchanged);
    EXPECT_EQ(database(), "B.MP3\r\nOld\r\n");
}

TEST_F(SongEditTest, TheScratchFileHoldsOneLine)
{
    EXPECT_FALSE(readSongScratch());
    ASSERT_TRUE(writeSongScratch("Some name"));
    EXPECT_EQ(readSongScratch(), "Some name");
    ASSERT_TRUE(writeSongScratch(""));
    EXPECT_EQ(readSongScratch(), "");
}

}  // namespace
