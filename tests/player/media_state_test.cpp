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

    MediaState playing = stopped;
    playing.status = PlaybackStatus::Playing;
    playing.canGoNext = playing.canGoPrevious = true;
    playing.track = {2, 12, "b.mp3", "", "/m/b.mp3"};

    MediaState paused = playing;
    paused.status = PlaybackStatus::Paused;

    MediaState nextTrack = playing;
    nextTrack.track = {3, 13, "c.mp3", "Song C", "/m/c.mp3"};

    // The same entry after Randomize moved it: the same track.
    MediaState moved = playing;
    moved.track.index = 0;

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
}

// What the media controls show for each state of the transport: Playing and
// CanPause only while a player runs, Paused only while one is held; the
// track (and its metadata) from its announcement until the play ends.
TEST(MediaState, FollowsTheTransportRecord)
{
    const NowPlaying track{1, 7, "a.mp3", "", "/m/a.mp3"};
    auto state = [&](PlayMode mode, ULONG session, bool paused) {
        TransportState s;
        s.mode = mode;
        s.session = session;
        s.paused = paused;
        if (mode != PlayMode::Idle)
            s.track = track;
        return s;
    };
    struct Case {
        const char* what;
        TransportState transport;
        PlaybackStatus status;
        bool canPause, canSkip, hasTrack;
    };
    const Case cases[] = {
        {"idle", state(PlayMode::Idle, 0, false), PlaybackStatus::Stopped, false, false, false},
        {"one file plays", state(PlayMode::Single, 5, false), PlaybackStatus::Playing, true, false, true},
        {"one file held", state(PlayMode::Single, 5, true), PlaybackStatus::Paused, true, false, true},
        {"a play-all's track", state(PlayMode::PlayAll, 5, false), PlaybackStatus::Playing, true, true, true},
        {"a play-all's track held", state(PlayMode::PlayAll, 5, true), PlaybackStatus::Paused, true, true, true},
        {"the pause between tracks", state(PlayMode::PlayAll, 0, false), PlaybackStatus::Stopped, false, true, true},
        {"stopping", state(PlayMode::Stopping, 5, false), PlaybackStatus::Stopped, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MediaState m = mediaStateOf(c.transport, 3);
        EXPECT_EQ(m.status, c.status);
        EXPECT_EQ(m.canPause(), c.canPause);
        EXPECT_EQ(m.canGoNext, c.canSkip);
        EXPECT_EQ(m.canGoPrevious, c.canSkip);
        EXPECT_TRUE(m.canPlay);
        EXPECT_EQ(m.currentTrack().has_value(), c.hasTrack);
    }
    EXPECT_FALSE(mediaStateOf(TransportState{}, 0).canPlay);
}

TEST(MediaState, NamesPathsAndTitles)
{
    EXPECT_STREQ(playbackStatusName(PlaybackStatus::Playing), "Playing");
    EXPECT_STREQ(playbackStatusName(PlaybackStatus::Paused), "Paused");
    EXPECT_STREQ(playbackStatusName(PlaybackStatus::Stopped), "Stopped");
    EXPECT_EQ(trackObjectPath(0), "/io/github/quaverly/Quaverly/Track/0");
    EXPECT_EQ(trackObjectPath(99), "/io/github/quaverly/Quaverly/Track/99");
    EXPECT_EQ(trackTitle({0, 1, "a.mp3", "", "/a.mp3"}), "a.mp3");
    EXPECT_EQ(trackTitle({0, 1, "a.mp3", "Song A", "/a.mp3"}), "Song A");
}

}  // namespace
