// The one atomic replace every kept file goes through: the target holds its
// old contents or the whole new ones, never anything else; a link stays a
// link and the permissions stay; a failure leaves the target byte for byte
// and no new file behind.
#include "platform/crt/replace_file.h"

#include "support/file_permissions.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

int replaceWith(const std::string& path, const std::string& text)
{
    return crt::replaceFileContents(path, [&text](crt::TextStream& out) { return out.write(text); });
}

std::size_t entriesIn(const std::string& dir)
{
    return std::size_t(std::distance(fs::directory_iterator(dir), {}));
}

TEST(ReplaceFile, WritesTheNewContentsThroughALinkKeepingThePermissions)
{
    TempDir dir;
    fs::create_directory("real");
    writeBytes("real/file", "old\r\n");
    ::chmod("real/file", 0640);
    fs::create_symlink("real/file", "link");

    ASSERT_EQ(replaceWith("link", "new\n"), 0);

    EXPECT_TRUE(fs::is_symlink("link"));
    EXPECT_EQ(bytesOf("real/file"), "new\r\n");
    struct stat st {};
    ASSERT_EQ(::stat("real/file", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(entriesIn("real"), 1u);
    EXPECT_EQ(entriesIn("."), 2u);
}

TEST(ReplaceFile, CreatesAFileThatDidNotExist)
{
    TempDir dir;
    ASSERT_EQ(replaceWith("fresh", "a\nb\n"), 0);
    EXPECT_EQ(bytesOf("fresh"), "a\r\nb\r\n");
    EXPECT_EQ(entriesIn("."), 1u);
}

// Every way a replace can fail leaves the old file as it was and nothing else.
TEST(ReplaceFile, AFailureLeavesTheTargetByteForByteAndNoNewFile)
{
    const struct {
        const char* name;
        mode_t folderMode;
        bool writerFails;
        int error;
    } cases[] = {
        {"read-only folder", 0555, false, EACCES},
        {"the writer gives up", 0755, true, EIO},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeBytes("target", "old contents\r\n");
        ::chmod(".", c.folderMode);
        int error = 0;
        {
            PermissionsEnforced enforced;
            error = crt::replaceFileContents("target", [&c](crt::TextStream& out) {
                out.write("partial\n");
                return !c.writerFails;
            });
        }
        ::chmod(".", 0755);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(bytesOf("target"), "old contents\r\n");
        EXPECT_EQ(entriesIn("."), 1u);
    }
}

// A link that points to no file yet is followed as any link is: the file
// it names is created and the link stays. A chain of links that never ends
// is refused with nothing written.
TEST(ReplaceFile, ADanglingLinkGetsTheFileItNamesAndALoopIsRefused)
{
    TempDir dir;
    fs::create_directory("real");
    fs::create_symlink("real/new.ini", "dangling");        // relative to the link's folder
    fs::create_symlink("../dangling", "real/second-hop");  // a chain across folders
    fs::create_symlink("loop-b", "loop-a");
    fs::create_symlink("loop-a", "loop-b");

    ASSERT_EQ(replaceWith("real/second-hop", "one\n"), 0);
    EXPECT_TRUE(fs::is_symlink("dangling"));
    EXPECT_TRUE(fs::is_symlink("real/second-hop"));
    EXPECT_EQ(bytesOf("real/new.ini"), "one\r\n");
    ASSERT_EQ(replaceWith("dangling", "two\n"), 0);
    EXPECT_EQ(bytesOf("real/new.ini"), "two\r\n");
    EXPECT_EQ(entriesIn("real"), 2u);

    EXPECT_EQ(replaceWith("loop-a", "x\n"), ELOOP);
    EXPECT_TRUE(fs::is_symlink("loop-a"));
    EXPECT_EQ(entriesIn("."), 4u);  // the links and the folder
}

// What start-up cleaning removes: only a ".saving" file of this user's that
// no running process can still be writing. Everything else stays.
TEST(ReplaceFile, StartUpCleaningRemovesOnlyAbandonedNewFiles)
{
    TempDir dir;
    // A process that has ended (reaped), and one that runs and holds a lock.
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    int ready[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    writeBytes(".locked.saving-" + std::to_string(ended) + "-2", "held");
    const pid_t holder = ::fork();
    if (holder == 0) {
        const int fd = ::open((".locked.saving-" + std::to_string(ended) + "-2").c_str(), O_RDONLY);
        ::flock(fd, LOCK_EX);
        ::write(ready[1], "x", 1);
        ::pause();
        ::_exit(0);
    }
    char byte;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);

    const std::string dead = std::to_string(ended);
    const std::string self = std::to_string(::getpid());
    const std::string live = std::to_string(holder);
    const struct {
        std::string name;
        bool removed;
    } cases[] = {
        {".quaverly.db.saving-" + dead + "-1", true},
        {".quaverly.ini.saving-" + dead + "-17", true},
        {".my list.lst.saving-" + dead + "-3", true},
        {".quaverly.db.saving-" + self + "-1", true},  // an earlier run with this pid
        {".quaverly.db.saving-" + live + "-1", false},  // its process may be saving
        {".locked.saving-" + dead + "-2", false},      // someone holds its lock
        {".other.saving-" + dead + "-4", false},       // another user's
        {"quaverly.db.saving-" + dead + "-1", false},  // not a hidden name
        {".quaverly.db.saving-" + dead + "-", false},
        {".quaverly.db.saving-" + dead, false},
        {".quaverly.db.saving--1", false},
        {".quaverly.db.saving-x" + dead + "-1", false},
        {".saving-" + dead + "-1", false},
        {".quaverly.db", false},
        {"quaverly.db", false},
    };
    for (const auto& c : cases)
        if (!fs::exists(c.name))
            writeBytes(c.name, "x");
    ASSERT_EQ(::chown((".other.saving-" + dead + "-4").c_str(), 65534, 65534), 0);
    fs::create_directory(".folder.saving-" + dead + "-5");
    fs::create_symlink("quaverly.db", ".link.saving-" + dead + "-6");

    // Links from here to new files in another folder: followed only to a
    // new file of the link's own process.
    fs::create_directory("sub");
    const std::string sub = dir.path() + "/sub/";
    const struct {
        std::string link;
        std::string to;  // in sub/; empty: to a file that is not there
        bool removed;
    } pointers[] = {
        {".quaverly.saving-" + dead + "-7", ".list.lst.saving-" + dead + "-8", true},
        {".quaverly.saving-" + dead + "-9", "", true},
        {".quaverly.saving-" + dead + "-10", ".list.lst.saving-" + live + "-1", false},
        {".quaverly.saving-" + dead + "-11", "precious.txt", false},
    };
    for (const auto& p : pointers) {
        if (!p.to.empty())
            writeBytes(sub + p.to, "x");
        fs::create_symlink(sub + (p.to.empty() ? ".gone.saving-" + dead + "-12" : p.to), p.link);
    }

    crt::removeAbandonedSaves(dir.path());

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fs::exists(fs::symlink_status(c.name)), !c.removed);
    }
    for (const auto& p : pointers) {
        SCOPED_TRACE(p.link);
        EXPECT_EQ(fs::is_symlink(p.link), !p.removed);
        if (!p.to.empty()) {
            EXPECT_EQ(fs::exists(sub + p.to), !p.removed);
        }
    }
    EXPECT_TRUE(fs::is_directory(".folder.saving-" + dead + "-5"));
    EXPECT_TRUE(fs::is_symlink(".link.saving-" + dead + "-6"));
    EXPECT_EQ(bytesOf("quaverly.db"), "x");
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
}

}  // namespace
