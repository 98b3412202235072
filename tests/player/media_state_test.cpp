// What the media controls are told: which properties change between two
// states, and the names they see. (Track URLs: tests/platform/file_url_test.)
#include "player/media_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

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
