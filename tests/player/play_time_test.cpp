// The playing time of the main dialog's time row, worked out from the transport record and a
// moment given by the test: a stand-in clock that plays, pauses and resumes
// a track, so every value is exact and nothing sleeps.
#include "player/media_state.h"
#include "player/player_session.h"
#include "player/transport.h"
#include "resources/texts.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

const PlayClock::time_point T0{1000s};  // when the player started

TransportState playing(std::optional<std::chrono::milliseconds> length)
{
    TransportState s;
    s.mode = PlayMode::PlayAll;
    s.track = {0, 1, "x.mp3", "", "/m/x.mp3", {"Morning Tone", "The Band", "Album", length}};
    s.session = 7;
    s.time.started = T0;
    return s;
}

TEST(PlayTime, TheTimeRowShowsElapsedAndLengthAndTheStatusLineNoTime)
{
    const std::string playingX = "Playing \"x.mp3\" (The Band \u2013 Morning Tone)...";
    struct Case {
        const char* what;
        std::optional<std::chrono::milliseconds> length;
        PlayClock::duration at;  // after the start
        std::string elapsed;
        std::string length_;
    };
    const Case cases[] = {
        {"at the start", 245000ms, 0s, "0:00", "4:05"},
        {"cut, not rounded", 245000ms, 83999ms, "1:23", "4:05"},
        {"at the length", 245000ms, 245s, "4:05", "4:05"},
        {"beyond the length: clamped", 245000ms, 300s, "4:05", "4:05"},
        {"length unknown: elapsed alone", std::nullopt, 3723s, "1:02:03", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(statusText(playing(c.length), T0 + c.at), playingX);
        EXPECT_EQ(elapsedText(playing(c.length), T0 + c.at), c.elapsed);
        EXPECT_EQ(lengthText(playing(c.length)), c.length_);
    }
    // Nothing plays: no time at all.
    EXPECT_EQ(elapsedText(TransportState{}, T0), "");
    EXPECT_EQ(lengthText(TransportState{}), "");
}

TEST(PlayTime, PausedSpansDoNotCountAndAPauseFreezesTheTime)
{
    TransportState s = playing(245000ms);
    // Plays 10 s, then is paused at T0 + 10 s; a second pause changes nothing.
    s.paused = true;
    s.time.hold(T0 + 10s);
    s.time.hold(T0 + 20s);
    for (PlayClock::duration later : {10s, 11s, 100s}) {
        EXPECT_EQ(statusText(s, T0 + later), "Paused: Playing \"x.mp3\" (The Band \u2013 Morning Tone)...");
        EXPECT_EQ(elapsedText(s, T0 + later), "0:10");
        EXPECT_EQ(positionMicroseconds(s, T0 + later), 10'000'000);
        EXPECT_FALSE(playTimeRuns(s, T0 + later));
    }
    // Resumed at T0 + 100 s: 90 s were held.
    s.paused = false;
    s.time.resume(T0 + 100s);
    EXPECT_TRUE(playTimeRuns(s, T0 + 100s));
    EXPECT_EQ(elapsedTime(s, T0 + 100s), 10s);
    EXPECT_EQ(elapsedTime(s, T0 + 105500ms), 15500ms);
    EXPECT_EQ(positionMicroseconds(s, T0 + 105500ms), 15'500'000);
    EXPECT_EQ(statusText(s, T0 + 105500ms), "Playing \"x.mp3\" (The Band \u2013 Morning Tone)...");
    EXPECT_EQ(elapsedText(s, T0 + 105500ms), "0:15");
    // Its player ended at T0 + 120 s: the time stands where it ended.
    s.session = 0;
    s.time.hold(T0 + 120s);
    EXPECT_EQ(elapsedTime(s, T0 + 500s), 30s);
    EXPECT_FALSE(playTimeRuns(s, T0 + 500s));
    // A second pause later counts too.
    TransportState twice = playing(std::nullopt);
    twice.time.hold(T0 + 1s);
    twice.time.resume(T0 + 3s);
    twice.time.hold(T0 + 4s);
    twice.time.resume(T0 + 10s);
    EXPECT_EQ(elapsedTime(twice, T0 + 12s), 4s);
}

TEST(PlayTime, TheTimeRunsOnlyWhileAPlayerRunsShortOfTheLength)
{
    TransportState announced = playing(5000ms);
    announced.session = 0;  // the track announced, its player not yet running
    announced.time = {};
    EXPECT_EQ(statusText(announced, T0), "Playing \"x.mp3\" (The Band \u2013 Morning Tone)...");
    EXPECT_EQ(elapsedText(announced, T0), "");
    EXPECT_EQ(lengthText(announced), "0:05");
    EXPECT_FALSE(playTimeRuns(announced, T0));

    const TransportState s = playing(5000ms);
    EXPECT_TRUE(playTimeRuns(s, T0 + 4999ms));
    EXPECT_FALSE(playTimeRuns(s, T0 + 5s));  // nothing left to show
    EXPECT_TRUE(playTimeRuns(playing(std::nullopt), T0 + 10000s));

    EXPECT_FALSE(playTimeRuns(TransportState{}, T0));
    EXPECT_EQ(statusText(TransportState{}, T0), IDLE_STATUS_TEXT);
    EXPECT_EQ(positionMicroseconds(TransportState{}, T0), 0);
}

TEST(PlayTime, NamesComeFromTheDatabaseElseTheTags)
{
    struct Case {
        std::string songName;
        TrackFacts facts;
        std::string text;
    };
    const Case cases[] = {
        {"", {}, "Playing \"x.mp3\"..."},
        {"Typed name", {"Morning Tone", "The Band", "", {}}, "Playing \"x.mp3\" (Typed name)..."},
        {"", {"Morning Tone", "", "", {}}, "Playing \"x.mp3\" (Morning Tone)..."},
        {"", {"", "The Band", "Album", {}}, "Playing \"x.mp3\"..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        NowPlaying track{0, 1, "x.mp3", c.songName, "/m/x.mp3", c.facts};
        EXPECT_EQ(playingText(track), c.text);
    }
}

TEST(PlayTime, AFailureNamesTheTrackAndThePlayersLine)
{
    TransportState s;  // the play-all has ended with it
    s.failure = PlayerFailure{"bad.mp3", 1, "error: cannot decode"};
    EXPECT_EQ(statusText(s, T0), "Could not play \"bad.mp3\": error: cannot decode");
    s.failure = PlayerFailure{"bad.mp3", 137, ""};
    EXPECT_EQ(statusText(s, T0), "Could not play \"bad.mp3\" (exit status 137).");
}

// The line shown of what a player wrote to its standard error.
TEST(PlayTime, TheLastErrorLineIsOneLineOfText)
{
    struct Case {
        std::string tail;
        std::string line;
    };
    const Case cases[] = {
        {"", ""},
        {"only\n", "only"},
        {"first\nerror: no such file\n", "error: no such file"},
        {"error: cut short", "error: cut short"},
        {"error: here\n   \n\t\n\n", "error: here"},
        {"dos line\r\n", "dos line"},
        {"tab\there \x1b[31mred\x1b[0m\x7f", "tab here  [31mred [0m "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail);
        EXPECT_EQ(lastErrorLine(c.tail), c.line);
    }
}

}  // namespace
