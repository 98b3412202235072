// Pause for any player, on the real main dialog with the fake player: the
// whole player group stops (state T) and the status line says so; resume
// continues the same player; a paused track is neither over nor lost, and
// every command that ends it works on it.
#include "player/playback_fixture.h"
#include "resources/texts.h"
#include "support/session_processes.h"

namespace playertest {
namespace {

class Pause : public PlaybackTest {
protected:
    // The process group of the track's latest player.
    pid_t groupOf(const std::string& name) const
    {
        std::optional<Event> last;
        for (const Event& e : events())
            if (e.kind == "start" && e.name == name)
                last = e;
        return last ? ::getpgid(last->pid) : -1;
    }

    // Pauses and checks that the whole group is stopped and the line says so.
    void pauseAndCheck(const std::string& name)
    {
        const std::string playing = statusWithoutTime();
        const pid_t group = groupOf(name);
        ASSERT_GT(group, 0);
        ASSERT_TRUE(pauseTrack()) << "mode " << int(mode()) << " session " << transportState().session
                                  << " current " << workerHandOver().currentSession().id;
        EXPECT_TRUE(transportState().paused);
        EXPECT_TRUE(waitFor([&] { return proctest::sessionStopped(group, 2); })) << proctest::sessionStates(group);
        EXPECT_EQ(statusWithoutTime(), "Paused: " + playing);
    }
};

TEST_F(Pause, ASinglePlayPausesAndResumesTheSamePlayer)
{
    withMainDialog([&] {
        addTracks({{"a.mp3", "Song A"}});
        select(0);
        press(ID_PLAYFILE);
        ASSERT_EQ(nextStart(), "a.mp3");
        const std::string playing = statusWithoutTime();
        const pid_t group = groupOf("a.mp3");
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            pauseAndCheck("a.mp3");
            EXPECT_TRUE(pauseTrack()) << "pausing again changes nothing";
            idle(300);
            EXPECT_FALSE(find("end", "a.mp3")) << "a paused track is not over";
            EXPECT_TRUE(enabled(ID_STOP));
            ASSERT_TRUE(resumeTrack());
            EXPECT_FALSE(transportState().paused);
            EXPECT_TRUE(waitFor([&] { return proctest::sessionRunning(group, 2); })) << proctest::sessionStates(group);
            EXPECT_EQ(statusWithoutTime(), playing);
        }
        EXPECT_FALSE(resumeTrack()) << "nothing is paused any more";
        // The same player plays on to its own end.
        finish("a.mp3");
        EXPECT_TRUE(waitFor([&] { return find("end", "a.mp3").has_value(); }));
        EXPECT_EQ(started().size(), 1u);
    });
}

TEST_F(Pause, APausedPlayAllWaitsThenGoesOnWithTheNextTrack)
{
    withMainDialog([&] {
        addTracks({{"a.mp3", ""}, {"b.mp3", ""}});
        press(ID_PLAYLIST);
        ASSERT_EQ(nextStart(), "a.mp3");
        pauseAndCheck("a.mp3");
        idle(1500);  // longer than the pause between tracks
        EXPECT_EQ(started().size(), 1u) << "the worker does not move on while paused";
        EXPECT_TRUE(transportEnabled());
        ASSERT_TRUE(resumeTrack());
        finish("a.mp3");
        EXPECT_EQ(nextStart(), "b.mp3");
        EXPECT_EQ(statusWithoutTime(), "Playing \"b.mp3\"...");
    });
}

// A paused player killed from outside: its session is held as a whole, so
// the track stays paused, and on resume it ends as any end does and the
// play-all goes on with the next track, which can be paused in turn.
TEST_F(Pause, APausedPlayerKilledFromOutsideEndsItsTrackOnResume)
{
    withMainDialog([&] {
        addTracks({{"a.mp3", ""}, {"b.mp3", ""}});
        press(ID_PLAYLIST);
        ASSERT_EQ(nextStart(), "a.mp3");
        pauseAndCheck("a.mp3");
        const std::string pausedLine = status();  // its time included, which stands still
        const auto player = find("start", "a.mp3");
        ASSERT_TRUE(player);
        ASSERT_EQ(::kill(player->pid, SIGKILL), 0);
        idle(1500);  // longer than the pause between tracks
        EXPECT_TRUE(transportState().paused);
        EXPECT_EQ(status(), pausedLine);
        EXPECT_EQ(started().size(), 1u);
        ASSERT_TRUE(resumeTrack());
        EXPECT_EQ(nextStart(), "b.mp3");
        EXPECT_FALSE(transportState().paused);
        EXPECT_EQ(statusWithoutTime(), "Playing \"b.mp3\"...");
        pauseAndCheck("b.mp3");
    });
}

TEST_F(Pause, NothingPlayingCannotBePaused)
{
    withMainDialog([&] {
        addTracks({{"a.mp3", ""}});
        const std::string idleText = status();
        EXPECT_FALSE(pauseTrack());
        EXPECT_FALSE(transportState().paused);
        // A stopped track neither.
        select(0);
        press(ID_PLAYFILE);
        ASSERT_EQ(nextStart(), "a.mp3");
        press(ID_STOP);
        EXPECT_FALSE(pauseTrack());
        EXPECT_EQ(status(), idleText);
    });
}

// Every way of ending a paused track: the paused player is continued so it
// ends on its SIGTERM, nothing of its group is left, the pause is forgotten
// and the command does what it does on a playing track.
TEST_F(Pause, EveryCommandThatEndsATrackWorksOnAPausedOne)
{
    struct Case {
        const char* what;
        std::function<void(Pause&)> act;
        const char* nextTrack;  // what starts next, or null for nothing
        bool idleAfter;         // the status line shows the idle text
    };
    const Case cases[] = {
        {"Stop during a play-all", [](Pause&) { press(ID_STOP); }, nullptr, true},
        {"Next", [](Pause&) { press(ID_NEXT); }, "b.mp3", false},
        {"Prev on the first entry", [](Pause&) { press(ID_PREV); }, "b.mp3", false},
        {"Play file", [](Pause&) { select(2); press(ID_PLAYFILE); }, "c.mp3", false},
        {"Play list", [](Pause&) { press(ID_PLAYLIST); }, "a.mp3", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::lock_guard guard(playlistLock());
            playlist = Playlist{};
        }
        withMainDialog([&] {
            addTracks({{"a.mp3", ""}, {"b.mp3", ""}, {"c.mp3", ""}});
            press(ID_PLAYLIST);
            ASSERT_EQ(nextStart(), "a.mp3");
            const pid_t group = groupOf("a.mp3");
            pauseAndCheck("a.mp3");
            c.act(*this);
            EXPECT_FALSE(transportState().paused);
            EXPECT_TRUE(waitFor([&] { return proctest::sessionStates(group).empty(); }))
                << proctest::sessionStates(group);
            EXPECT_TRUE(wasStopped("a.mp3"));
            if (c.nextTrack) {
                EXPECT_EQ(nextStart(), c.nextTrack);
            } else {
                idle(1200);
            }
            EXPECT_EQ(status().rfind("Paused: ", 0), std::string::npos) << status();
            if (c.idleAfter) {
                EXPECT_EQ(status(), IDLE_STATUS_TEXT);
            }
            EXPECT_EQ(playersRunning(), c.nextTrack ? 1 : 0);
            press(ID_STOP);
        });
        endAllPlaying();
        std::filesystem::remove(dir.file("events"));
        startsSeen = 0;
    }
}

}  // namespace
}  // namespace playertest
