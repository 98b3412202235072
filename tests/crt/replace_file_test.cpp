// The one atomic replace every kept file goes through: the target holds its
// old contents or the whole new ones, never anything else; a link stays a
// link and the permissions stay; a failure leaves the target byte for byte
// and no new file behind.
#include "platform/crt/replace_file.h"

#include "support/file_permissions.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

std::string bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void put(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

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
    put("real/file", "old\r\n");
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
        put("target", "old contents\r\n");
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

}  // namespace
