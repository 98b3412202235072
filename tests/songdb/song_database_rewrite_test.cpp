// An update that cannot write its new file whole leaves the database exactly
// as it was and no rewrite file behind.
#include "songdb/song_database.h"

#include "database_dir.h"

#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// LF-only line ends, so any rewrite at all would show in the bytes.
std::string databaseOfPairs(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "TRACK" + std::to_string(i) + ".MP3\nSong number " + std::to_string(i) + "\n";
    return text;
}

// Runs the update in a child whose files may grow to at most maxFileSize
// bytes; a write past that fails with EFBIG instead of raising SIGXFSZ.
int updateWithFileSizeLimit(rlim_t maxFileSize)
{
    pid_t child = ::fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{maxFileSize, maxFileSize};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(99);
        ::_exit(updateSongName("NEW.MP3", "New song"));
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

using SongDatabaseRewriteTest = DatabaseDirTest;

TEST_F(SongDatabaseRewriteTest, RewriteFileThatCannotBeCreatedChangesNothing)
{
    const std::string before = databaseOfPairs(3);
    putFile("quaverly.db", before);
    ASSERT_TRUE(std::filesystem::create_directory("database.tmp"));

    EXPECT_EQ(updateSongName("TRACK1.MP3", "Changed"), 0);

    EXPECT_EQ(fileBytes("quaverly.db"), before);
    EXPECT_TRUE(std::filesystem::is_directory("database.tmp"));
    EXPECT_EQ(lookupSongName("TRACK1.MP3"), "Song number 1");
}

// A large database fails in a write during the copy; a small one fits the
// stream's buffer and fails only when it is flushed at the end.
TEST_F(SongDatabaseRewriteTest, FailedWriteLeavesDatabaseAndNoRewriteFile)
{
    for (int pairs : {2000, 60}) {
        SCOPED_TRACE(std::to_string(pairs) + " pairs");
        const std::string before = databaseOfPairs(pairs);
        putFile("quaverly.db", before);
        ASSERT_GT(before.size(), 1024u);

        EXPECT_EQ(updateWithFileSizeLimit(1024), 0);

        EXPECT_EQ(fileBytes("quaverly.db"), before);
        EXPECT_FALSE(std::filesystem::exists("database.tmp"));
    }
}

TEST_F(SongDatabaseRewriteTest, UpdateWithinFileSizeLimitSucceeds)
{
    putFile("quaverly.db", databaseOfPairs(60));

    EXPECT_EQ(updateWithFileSizeLimit(1 << 20), 1);

    EXPECT_EQ(lookupSongName("NEW.MP3"), "New song");
    EXPECT_FALSE(std::filesystem::exists("database.tmp"));
}

}  // namespace
