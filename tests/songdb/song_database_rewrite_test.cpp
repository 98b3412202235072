// An update that cannot write its new file whole leaves the database exactly
// as it was and no rewrite file behind.
#include "songdb/song_database.h"

#include "database_dir.h"
#include "support/file_permissions.h"

#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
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

// A database that exists but cannot be replaced: the update says so and why,
// and the file stays byte for byte as it was, with nothing left beside it.
// Each update runs in a child held to file permissions even as root.
TEST_F(SongDatabaseRewriteTest, DatabaseThatCannotBeReplacedIsReportedAndKept)
{
    const struct {
        const char* name;
        mode_t fileMode;
        mode_t folderMode;
        rlim_t maxFileSize;
        const char* reason;
    } cases[] = {
        {"read-only file", 0444, 0755, RLIM_INFINITY, "Permission denied"},
        {"read-only folder", 0644, 0555, RLIM_INFINITY, "Permission denied"},
        {"full file system", 0644, 0755, 1024, "File too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = databaseOfPairs(200);
        putFile("quaverly.db", before);
        ::chmod("quaverly.db", c.fileMode);
        ::chmod(".", c.folderMode);
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{c.maxFileSize, c.maxFileSize};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            PermissionsEnforced enforced;
            const SongStoreResult result = storeInSongDatabase("TRACK1.MP3", "Changed");
            const std::string report = std::to_string(int(result.outcome)) + ":" + result.reason;
            (void)!::write(out[1], report.data(), report.size());
            ::_exit(0);
        }
        ::close(out[1]);
        std::string report;
        char buffer[256];
        for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
            report.append(buffer, std::size_t(n));
        ::close(out[0]);
        ::waitpid(child, nullptr, 0);
        ::chmod(".", 0755);
        ::chmod("quaverly.db", 0644);

        EXPECT_EQ(report, std::to_string(int(SongStoreOutcome::Failed)) + ":" + c.reason);
        EXPECT_EQ(fileBytes("quaverly.db"), before);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1)
            << "only quaverly.db is left";
    }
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
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1)
            << "only quaverly.db is left";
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
