// What the media controls are told: file URLs from a path's raw bytes and
// back, and which properties change between two states.
#include "player/media_state.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

struct UrlCase {
    std::string path;
    std::string url;
};

// Hostile names: every byte that is not unreserved is escaped, invalid
// UTF-8 included, and the URL is plain ASCII.
const UrlCase URL_CASES[] = {
    {"/music/song.mp3", "file:///music/song.mp3"},
    {"/music/a b.mp3", "file:///music/a%20b.mp3"},
    {"/m/it's \"q\".mp3", "file:///m/it%27s%20%22q%22.mp3"},
    {"/m/100%.mp3", "file:///m/100%25.mp3"},
    {"/m/#1?x=y&z;.mp3", "file:///m/%231%3Fx%3Dy%26z%3B.mp3"},
    {"/m/tab\there\x01\x1f\x7f.mp3", "file:///m/tab%09here%01%1F%7F.mp3"},
    {"/m/caf\xc3\xa9.mp3", "file:///m/caf%C3%A9.mp3"},
    {"/m/bad\xff\xfe\xc3.mp3", "file:///m/bad%FF%FE%C3.mp3"},
    {"/m/~keep-these_.mp3", "file:///m/~keep-these_.mp3"},
    {"/m/$(rm -rf ~)`x`\\.mp3", "file:///m/%24%28rm%20-rf%20~%29%60x%60%5C.mp3"},
};

TEST(MediaState, FileUrlEscapesEveryByteOutsideTheUnreservedSet)
{
    for (const UrlCase& c : URL_CASES) {
        SCOPED_TRACE(c.path);
        const std::string url = fileUrlFromPath(c.path);
        EXPECT_EQ(url, c.url);
        for (unsigned char ch : url)
            EXPECT_TRUE(ch > 0x20 && ch < 0x7f) << "byte " << int(ch);
        // And the URL leads back to the very same bytes.
        EXPECT_EQ(pathFromFileUrl(url), c.path);
    }
}

TEST(MediaState, FileUrlsAreReadOnlyWhenTheyNameALocalAbsolutePath)
{
    struct Case {
        std::string url;
        std::optional<std::string> path;
    };
    const Case cases[] = {
        {"file:///a/b.mp3", "/a/b.mp3"},
        {"FILE:///a/b.mp3", "/a/b.mp3"},
        {"file://localhost/a/b.mp3", "/a/b.mp3"},
        {"file:///a/%e2%82%ac.mp3", "/a/\xe2\x82\xac.mp3"},
        {"file:///a/raw space.mp3", "/a/raw space.mp3"},
        {"file://otherhost/a/b.mp3", std::nullopt},
        {"file:/a/b.mp3", std::nullopt},
        {"file://", std::nullopt},
        {"http://host/a.mp3", std::nullopt},
        {"/a/b.mp3", std::nullopt},
        {"file:///a/b.mp3?x=1", std::nullopt},
        {"file:///a/b.mp3#frag", std::nullopt},
        {"file:///a/%2", std::nullopt},
        {"file:///a/%zz.mp3", std::nullopt},
        {"file:///a/%00.mp3", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(pathFromFileUrl(c.url), c.path);
    }
}

TEST(MediaState, OnlyThePropertiesThatDifferAreChanged)
{
    MediaState stopped;
    stopped.canPlay = true;
    stopped.track = {2, "b.mp3", "", "/m/b.mp3"};

    MediaState playing = stopped;
    playing.status = PlaybackStatus::Playing;
    playing.canGoNext = playing.canGoPrevious = true;

    MediaState paused = playing;
    paused.status = PlaybackStatus::Paused;

    MediaState nextTrack = playing;
    nextTrack.track = {3, "c.mp3", "Song C", "/m/c.mp3"};

    MediaState emptied = stopped;
    emptied.canPlay = false;

    using V = std::vector<std::string>;
    EXPECT_EQ(changedPlayerProperties(stopped, stopped), V{});
    EXPECT_EQ(changedPlayerProperties(stopped, playing),
              (V{"PlaybackStatus", "Metadata", "CanGoNext", "CanGoPrevious", "CanPause"}));
    // Pausing keeps the track and the pause button's use.
    EXPECT_EQ(changedPlayerProperties(playing, paused), V{"PlaybackStatus"});
    EXPECT_EQ(changedPlayerProperties(paused, playing), V{"PlaybackStatus"});
    EXPECT_EQ(changedPlayerProperties(playing, nextTrack), V{"Metadata"});
    EXPECT_EQ(changedPlayerProperties(stopped, emptied), V{"CanPlay"});
    // While stopped, the track that played last is nobody's business.
    MediaState stoppedElsewhere = stopped;
    stoppedElsewhere.track = {7, "z.mp3", "", "/z.mp3"};
    EXPECT_EQ(changedPlayerProperties(stopped, stoppedElsewhere), V{});
}

TEST(MediaState, NamesPathsAndTitles)
{
    EXPECT_STREQ(playbackStatusName(PlaybackStatus::Playing), "Playing");
    EXPECT_STREQ(playbackStatusName(PlaybackStatus::Paused), "Paused");
    EXPECT_STREQ(playbackStatusName(PlaybackStatus::Stopped), "Stopped");
    EXPECT_EQ(trackObjectPath(0), "/io/github/quaverly/Quaverly/Track/0");
    EXPECT_EQ(trackObjectPath(99), "/io/github/quaverly/Quaverly/Track/99");
    EXPECT_EQ(trackTitle({0, "a.mp3", "", "/a.mp3"}), "a.mp3");
    EXPECT_EQ(trackTitle({0, "a.mp3", "Song A", "/a.mp3"}), "Song A");
}

}  // namespace
