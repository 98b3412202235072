/*
 * Checks splitPath on a table of paths, each giving the expected directory part and file name.
 * Every case must also give back the original path when the two parts are joined, so the directory
 * keeps its trailing slash and nothing is dropped or added at the split.
 */
#include "playlist/split_path.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase {
    const char* path;
    const char* directory;
    const char* fileName;
};

// Parameterized over SplitCase, so each path in the list below runs as its own test.
class SplitPathTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitPathTest, SplitsAtTheLastSlashAndJoinsBackWhole)
{
    const SplitCase& c = GetParam();
    const auto [directory, fileName] = splitPath(c.path);
    EXPECT_EQ(directory, c.directory);
    EXPECT_EQ(fileName, c.fileName);
    // Joining the parts must rebuild the input exactly: "/X.MP3" gives "/" plus "X.MP3", and ""
    // gives two empty parts.
    EXPECT_EQ(directory + fileName, c.path);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SplitPathTest,
    ::testing::Values(SplitCase{"/music/SONG.MP3", "/music/", "SONG.MP3"},
                      SplitCase{"/X.MP3", "/", "X.MP3"},                 // in the root
                      SplitCase{"SONG.MP3", "", "SONG.MP3"},             // no separator
                      SplitCase{"/music/albums/", "/music/albums/", ""},  // trailing separator
                      SplitCase{"/", "/", ""},
                      SplitCase{"", "", ""},
                      SplitCase{"C:\\MUSIC\\SONG.MP3", "", "C:\\MUSIC\\SONG.MP3"},  // only "/" splits
                      SplitCase{"/a b/it's \"x\".mp3", "/a b/", "it's \"x\".mp3"}));

}  // namespace
