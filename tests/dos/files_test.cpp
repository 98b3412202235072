// Deleting a file: what DosDelete answers for each way unlink(2) can refuse,
// and that a refused delete leaves the file where it was.
#include "platform/doscalls.h"
#include "support/file_permissions.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

TEST(DosDelete, RemovesTheFileAndTellsEachRefusalByItsOwnCode)
{
    TempDir dir;
    std::ofstream(dir.file("song.mp3")) << "x";
    std::ofstream(dir.file("plain")) << "x";
    fs::create_directory(dir.file("folder"));
    fs::create_directory(dir.file("locked"));
    std::ofstream(dir.file("locked/kept.mp3")) << "x";
    // With only read and search permission left on the folder, its owner cannot remove entries
    // from it, so deleting kept.mp3 must be refused and the file must stay.
    fs::permissions(dir.file("locked"), fs::perms::owner_read | fs::perms::owner_exec);

    struct Case {
        const char* what;
        std::string path;
        APIRET expected;
        bool staysThere;
    };
    // Each case pairs a path with the code DosDelete must give and whether the entry must still
    // exist afterwards.
    const Case cases[] = {
        {"a file", dir.file("song.mp3"), NO_ERROR, false},
        {"no such file", dir.file("missing.mp3"), ERROR_FILE_NOT_FOUND, false},
        {"a file where a folder should be", dir.file("plain/song.mp3"), ERROR_PATH_NOT_FOUND, false},
        {"a folder", dir.file("folder"), ERROR_ACCESS_DENIED, true},
        {"a file in a folder without write permission", dir.file("locked/kept.mp3"), ERROR_ACCESS_DENIED, true},
        {"a name longer than a file system allows", dir.file(std::string(300, 'n')), ERROR_FILENAME_EXCED_RANGE,
         false},
    };
    PermissionsEnforced enforced;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DosDelete(c.path.c_str()), c.expected);
        std::error_code ec;
        // symlink_status looks at the path itself without following a link, and with ec it does
        // not throw; an error, such as the overlong name, counts as not there.
        EXPECT_EQ(fs::exists(fs::symlink_status(c.path, ec)), c.staysThere);
    }
    // Gives write permission back so that TempDir can remove the folder and its file at the end.
    fs::permissions(dir.file("locked"), fs::perms::owner_all);
}
