/*
 * Checks readPlaylistFile, which turns a file's bytes into paths plus a count of skipped lines,
 * and writePlaylistFile, which writes one CRLF-ended line per path and reports failures through
 * its error string. Each test works inside a TempDir, and bare names such as "list.lst" land in
 * it, as otherFiles(dir.path(), ...) confirms. The save tests also use otherFiles to check that no
 * second file is left beside the target. The parameterised reading cases fix the line rules: CR
 * and LF endings, skipped empty lines, Ctrl-Z as the end and a 254-character limit.
 */
#include "playlist/playlist_file_format.h"

#include "support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

namespace {

using Paths = std::vector<std::string>;

std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    // Opening the stream without the append flag truncates, so any old content is replaced.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Names in the directory besides the ones given: what a save left behind.
std::vector<std::string> otherFiles(const std::string& directory, std::initializer_list<std::string> known)
{
    std::vector<std::string> others;
    // Only the directory's own entries are listed, not those of its subfolders.
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (std::find(known.begin(), known.end(), name) == known.end())
            others.push_back(name);
    }
    return others;
}

struct ReadCase {
    const char* name;
    std::string bytes;
    Paths paths;
    // The count of lines dropped for being too long; empty lines are not counted, as the
    // EmptyLinesSkipped case shows.
    int skippedLines;
};

class ReadPlaylistTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadPlaylistTest, ReadsOnePathPerLine)
{
    TempDir dir;
    writeBytes("list.lst", GetParam().bytes);
    const auto contents = readPlaylistFile("list.lst");
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->paths, GetParam().paths);
    EXPECT_EQ(contents->skippedLines, GetParam().skippedLines);
}

// The cases fix 254 characters as the longest line kept, while 255 is one too many and is skipped
// whole.
const std::string k254(254, 'a');
const std::string k255(255, 'b');

// Each case's name becomes the test's name through the last argument.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadPlaylistTest,
    ::testing::Values(
        ReadCase{"Empty", "", {}, 0},
        ReadCase{"CrLf", "/m/a.mp3\r\n/m/b.mp3\r\n", {"/m/a.mp3", "/m/b.mp3"}, 0},
        ReadCase{"BareLf", "/m/a.mp3\n/m/b.mp3\n", {"/m/a.mp3", "/m/b.mp3"}, 0},
        ReadCase{"LastLineWithoutLineFeed", "/m/a.mp3\r\n/m/b.mp3", {"/m/a.mp3", "/m/b.mp3"}, 0},
        ReadCase{"EmptyLinesSkipped", "\r\n/m/a.mp3\r\n\r\n\n/m/b.mp3\r\n\r\n", {"/m/a.mp3", "/m/b.mp3"}, 0},
        ReadCase{"LineWithoutSlash", "song.mp3\r\n", {"song.mp3"}, 0},
        ReadCase{"BlanksKept", " /m/a b.mp3 \r\n", {" /m/a b.mp3 "}, 0},
        ReadCase{"CtrlZEndsTheFile", "/m/a.mp3\r\n\x1a/m/b.mp3\r\n", {"/m/a.mp3"}, 0},
        ReadCase{"CrInsideDropped", "/m/a\r.mp3\n", {"/m/a.mp3"}, 0},
        ReadCase{"LongestWholeLine", k254 + "\r\n/m/b.mp3\r\n", {k254, "/m/b.mp3"}, 0},
        ReadCase{"TooLongLineSkippedWhole", "/m/a.mp3\r\n" + k255 + "\r\n/m/b.mp3\r\n", {"/m/a.mp3", "/m/b.mp3"}, 1},
        ReadCase{"VeryLongLinesSkippedWhole", std::string(600, 'c') + "\n" + std::string(510, 'd') + "\n/m/b.mp3",
                 {"/m/b.mp3"}, 2},
        ReadCase{"TooLongLastLineWithoutLineFeed", "/m/a.mp3\n" + k255, {"/m/a.mp3"}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadPlaylistFile, AFileThatCannotBeOpenedGivesNothing)
{
    TempDir dir;
    EXPECT_FALSE(readPlaylistFile("missing.lst"));
}

TEST(WritePlaylistFile, WritesOneCrLfLineAPathAndReadsBackTheSame)
{
    TempDir dir;
    // The paths include quotes, an apostrophe, a relative name and one of the longest kept length,
    // so all of them must survive a write and a read unchanged.
    const Paths paths{"/m/a.mp3", "/m/it's a \"b\".mp3", "song.mp3", k254};
    std::string error;
    ASSERT_TRUE(writePlaylistFile("list.lst", paths, error)) << error;
    EXPECT_EQ(readBytes("list.lst"), "/m/a.mp3\r\n/m/it's a \"b\".mp3\r\nsong.mp3\r\n" + k254 + "\r\n");
    EXPECT_EQ(readPlaylistFile("list.lst")->paths, paths);
    EXPECT_EQ(otherFiles(dir.path(), {"list.lst"}), std::vector<std::string>{});
}

TEST(WritePlaylistFile, AnEmptyPlaylistWritesZeroBytesOverAnOldFile)
{
    TempDir dir;
    writeBytes("list.lst", "/m/old.mp3\r\n");
    std::string error;
    // An empty path list still replaces the old file, leaving it at zero bytes rather than as it
    // was.
    ASSERT_TRUE(writePlaylistFile("list.lst", {}, error));
    EXPECT_EQ(readBytes("list.lst"), "");
}

TEST(WritePlaylistFile, KeepsTheOldFilesPermissionsAndReplacesThroughALink)
{
    TempDir dir;
    writeBytes("real.lst", "old\r\n");
    ::chmod("real.lst", 0640);
    // The save goes through link.lst: the link must stay a link, real.lst gets the new lines, and
    // its 0640 mode is kept.
    std::filesystem::create_symlink("real.lst", "link.lst");
    std::string error;
    ASSERT_TRUE(writePlaylistFile("link.lst", {"/m/a.mp3"}, error)) << error;
    EXPECT_TRUE(std::filesystem::is_symlink("link.lst"));
    EXPECT_EQ(readBytes("real.lst"), "/m/a.mp3\r\n");
    struct stat st {};
    ASSERT_EQ(::stat("real.lst", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(WritePlaylistFile, FailuresLeaveTheTargetAsItWasAndNoNewFile)
{
    TempDir dir;
    std::filesystem::create_directory("taken.lst");
    std::string error;
    // A directory with the target's name must fail with a reason and stay a directory.
    EXPECT_FALSE(writePlaylistFile("taken.lst", {"/m/a.mp3"}, error));  // a directory
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(std::filesystem::is_directory("taken.lst"));
    error.clear();
    EXPECT_FALSE(writePlaylistFile("no/such/dir/list.lst", {"/m/a.mp3"}, error));
    EXPECT_FALSE(error.empty());
    // Neither failed save may leave a leftover file in the directory.
    EXPECT_EQ(otherFiles(dir.path(), {"taken.lst"}), std::vector<std::string>{});
}

// The disk fills up while the new file is written (a file size limit, so
// it also fails for root): the old file stays byte for byte.
TEST(WritePlaylistFile, AWriteThatFailsKeepsTheOldFileByteForByte)
{
    TempDir dir;
    const std::string old = "/m/old one.mp3\r\n/m/old two.mp3\r\n";
    writeBytes("list.lst", old);
    // The file size limit is set only in the child, so the parent and the other tests keep their
    // own limit.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With SIGXFSZ ignored, going over the limit makes the write fail with an error instead of
        // killing the child.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string error;
        // 100 lines of 3 + 200 + 4 characters plus CRLF come to 20900 bytes, well past the
        // 1000-byte limit, while the old 32-byte file fits under it.
        const bool saved = writePlaylistFile("list.lst", Paths(100, "/m/" + std::string(200, 'x') + ".mp3"), error);
        ::_exit(saved ? 1 : error.empty() ? 2 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // _exit reports through the exit code: 0 when the save failed and gave a reason, 1 when it
    // claimed success, 2 when it gave no reason.
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: reported as saved, 2: no reason given";
    EXPECT_EQ(readBytes("list.lst"), old);
    EXPECT_EQ(otherFiles(dir.path(), {"list.lst"}), std::vector<std::string>{});
}

}  // namespace
