// The one check a file passes before it is added by name: what is a
// readable regular file and what is not, a FIFO without a writer included
// (a blocking open would hang the adding).
#include "playlist/readable_file.h"

#include "support/file_permissions.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

TEST(ReadableFile, OnlyReadableRegularFilesPass)
{
    TempDir dir;
    std::ofstream("song.mp3") << "x";
    std::ofstream("locked.mp3") << "x";
    ::chmod("locked.mp3", 0);
    std::ofstream("empty.mp3");
    fs::create_directory("folder.mp3");
    ASSERT_EQ(::mkfifo("pipe.mp3", 0644), 0);
    fs::create_symlink("song.mp3", "link.mp3");
    fs::create_symlink("gone.mp3", "dangling.mp3");
    fs::create_symlink("pipe.mp3", "link-to-pipe.mp3");

    const struct {
        std::string path;
        bool readable;
    } cases[] = {
        {"song.mp3", true},
        {dir.path() + "/song.mp3", true},
        {"empty.mp3", true},
        {"link.mp3", true},
        {"locked.mp3", false},
        {"missing.mp3", false},
        {"folder.mp3", false},
        {"pipe.mp3", false},
        {"link-to-pipe.mp3", false},
        {"dangling.mp3", false},
        {"/dev/null", false},
        {"", false},
    };
    PermissionsEnforced enforced;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(isReadableFile(c.path), c.readable);
    }
}

}  // namespace
