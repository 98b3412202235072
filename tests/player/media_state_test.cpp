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

    MediaState playing = stopped;
    playing.status = PlaybackStatus::Playing;
    playing.canGoNext = playing.canGoPrevious = true;
    playing.track = {2, 12, "b.mp3", "", "/m/b.mp3", {}};

    MediaState paused = playing;
    paused.status = PlaybackStatus::Paused;

    MediaState nextTrack = playing;
    nextTrack.track = {3, 13, "c.mp3", "Song C", "/m/c.mp3", {}};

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
    // A driven player: it can seek, and its volume is told when it changes.
    MediaState driven = playing;
    driven.canSeek = true;
    EXPECT_EQ(changedPlayerProperties(playing, driven), V{"CanSeek"});
    MediaState quieter = driven;
    quieter.volume = 0.5;
    EXPECT_EQ(changedPlayerProperties(driven, quieter), V{"Volume"});

    MediaState looped = playing;
    looped.loop = LoopMode::Track;
    MediaState shuffled = looped;
    shuffled.shuffle = true;
    EXPECT_EQ(changedPlayerProperties(playing, looped), V{"LoopStatus"});
    EXPECT_EQ(changedPlayerProperties(looped, shuffled), V{"Shuffle"});
    EXPECT_EQ(changedPlayerProperties(shuffled, stopped),
              (V{"PlaybackStatus", "Metadata", "CanGoNext", "CanGoPrevious", "CanPause", "LoopStatus", "Shuffle"}));
}

// CanSeek only while a driven player runs; the volume is the record's
// whatever plays.
TEST(MediaState, CanSeekOnlyWhileADrivenPlayerRuns)
{
    struct Case {
        const char* what;
        PlayMode mode;
        ULONG session;
        bool paused, driven, canSeek;
    };
    const Case cases[] = {
        {"idle", PlayMode::Idle, 0, false, false, false},
        {"a plain player", PlayMode::Single, 5, false, false, false},
        {"a driven player", PlayMode::Single, 5, false, true, true},
        {"a driven player held", PlayMode::PlayAll, 5, true, true, true},
        {"the pause between tracks", PlayMode::PlayAll, 0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TransportState s;
        s.mode = c.mode;
        s.session = c.session;
        s.paused = c.paused;
        s.driven = c.driven;
        s.volume = 0.3;
        const MediaState m = mediaStateOf(s, 2);
        EXPECT_EQ(m.canSeek, c.canSeek);
        EXPECT_EQ(m.volume, 0.3);
    }
}

// The loop status names both ways; any other text names no mode.
TEST(MediaState, LoopStatusNames)
{
    const std::pair<LoopMode, const char*> names[] = {
        {LoopMode::None, "None"}, {LoopMode::Track, "Track"}, {LoopMode::Playlist, "Playlist"}};
    for (const auto& [mode, name] : names) {
        EXPECT_STREQ(loopStatusName(mode), name);
        EXPECT_EQ(loopModeNamed(name), mode);
    }
    for (const char* other : {"", "none", "Tracks", "Playlist ", "All"})
        EXPECT_EQ(loopModeNamed(other), std::nullopt) << other;
}

// What the media controls show for each state of the transport: Playing and
// CanPause only while a player runs, Paused only while one is held; the
// track (and its metadata) from its announcement until the play ends.
TEST(MediaState, FollowsTheTransportRecord)
{
    const NowPlaying track{1, 7, "a.mp3", "", "/m/a.mp3", {}};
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
}

// The tags' title, never with the artist (the metadata carries it apart),
// then the database's name, then the file.
TEST(MediaState, TitleIsTheTagTitleAlone)
{
    struct Case {
        std::string songName;
        TrackFacts facts;
        std::string title;
    };
    const Case cases[] = {
        {"", {}, "a.mp3"},
        {"Song A", {}, "Song A"},
        {"", {"Morning Tone", "", "", {}}, "Morning Tone"},
        {"", {"Morning Tone", "The Band", "An Album", {}}, "Morning Tone"},
        {"", {"", "The Band", "", {}}, "a.mp3"},  // an artist alone names nothing
        {"Song A", {"", "The Band", "", {}}, "Song A"},
        {"Song A", {"Morning Tone", "The Band", "", {}}, "Morning Tone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(trackTitle({0, 1, "a.mp3", c.songName, "/a.mp3", c.facts}), c.title);
    }
}

}  // namespace
